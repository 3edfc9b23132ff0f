# SPDX-License-Identifier: MIT
# The scripted conversation of ann and bob, shared by scripts/conversation.sh (one server) and
# scripts/federation.sh (two servers): sourced, not run.
#
#   conversation_media DIR MEGABYTES     the clips it sends, into DIR: the sample movie and picture, and
#                                        a large clip of random bytes made now
#   conversation_scripts DIR ANN'S_BOB BOB'S_ANN
#                                        ann.script and bob.script in DIR, each naming the other as given
#                                        (a name on the same server, or a whole address)
#   conversation_check DIR               ann's archive in DIR/ann holds the texts and a copy of each clip,
#                                        byte for byte; prints its address
conversation_media() {
  local dir=$1 megabytes=$2 root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cp "$root/tools/tqhost/media/sample.mov" "$dir/beach.mov"
  cp "$root/tools/tqhost/media/sample.jpg" "$dir/view.jpg"
  head -c "$((megabytes * 1024 * 1024))" /dev/urandom >"$dir/long.mov"
}

conversation_scripts() {
  local dir=$1 bob=$2 ann=$3
  cat >"$dir/ann.script" <<STEPS
wait-online $bob 60
say $bob Hi bob! Here is a clip from the beach.
send $bob beach.mov
wait-text $bob 120 window is open
wait-clip $bob 120
say $bob Lovely view <3 - now the long clip & all of it.
send $bob long.mov
wait-text $bob 900 arrived whole
say $bob Good. I keep our conversation.
save $bob
quit
STEPS
  cat >"$dir/bob.script" <<STEPS
wait-online $ann 60
wait-text $ann 60 beach
wait-clip $ann 120
open $ann
expect-played $ann
expect-file $ann beach.mov
say $ann My window is open and the movie plays.
send $ann view.jpg
wait-clip $ann 900
expect-file $ann long.mov
say $ann The long clip arrived whole.
wait-text $ann 120 keep
quit
STEPS
}

conversation_check() {
  local dir=$1 page archive text clip found copy url
  page=$(find "$dir/ann/Documents/lumo/myclips/ann" -path '*.TQsession/readme.html' | head -n 1)
  [ -n "$page" ] || { echo "conversation: FAILED: ann saved no archive" >&2; return 1; }
  archive=$(dirname "$page")
  for text in "Hi bob! Here is a clip from the beach." "My window is open and the movie plays." \
    "Lovely view &lt;3 - now the long clip &amp; all of it." "The long clip arrived whole."; do
    grep -qF "$text" "$page" || { echo "conversation: FAILED: the archive's page lacks \"$text\"" >&2; return 1; }
  done
  # Each line carries the time it was said.
  grep -qE '\[[0-9]{2}:[0-9]{2}\] <B>ann:</B> Hi bob!' "$page" ||
    { echo "conversation: FAILED: the archive's lines carry no time" >&2; return 1; }
  for clip in beach.mov view.jpg long.mov; do
    found=""
    while IFS= read -r -d '' copy; do
      if cmp -s "$copy" "$dir/$clip"; then found=$copy; break; fi
    done < <(find "$archive" -type f -size "$(stat -c %s "$dir/$clip")c" -print0)
    [ -n "$found" ] || { echo "conversation: FAILED: the archive holds no copy of $clip" >&2; return 1; }
    echo "conversation: the archive holds $clip as ${found#"$archive"/}"
  done
  url=$(python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$page")
  echo "conversation: the saved conversation: $url"
}

# Runs ann and bob at once from DIR (ann.account, bob.account and the scripts there) with the tqhost
# $TQHOST_ANN and $TQHOST_BOB (each $TQHOST when unset: a Linux tqhost, or tqhost.exe under Wine), each
# client's lines marked with its user's name; fails when either fails.
conversation_run() {
  local dir=$1 ann bob status=0
  local ann_host=${TQHOST_ANN:-$TQHOST} bob_host=${TQHOST_BOB:-$TQHOST}
  (cd "$dir" && "$ann_host" --folder ann chat --account ann.account --script ann.script 2>&1 | sed -u 's/^/ann | /') &
  ann=$!
  (cd "$dir" && "$bob_host" --folder bob chat --account bob.account --script bob.script 2>&1 | sed -u 's/^/bob | /') &
  bob=$!
  wait "$ann" || status=1
  wait "$bob" || status=1
  return "$status"
}
