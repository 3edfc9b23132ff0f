#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A real conversation between two chat clients: starts a chat server of the project's own on loopback,
# makes the accounts ann and bob, and runs `tqhost chat` twice, as two processes, through a scripted
# conversation. ann sends a movie while bob's window is closed; bob opens the window and the queued movie
# plays; bob sends a picture back; they chat; a clip of 100 MB made for the run goes across; ann saves the
# conversation. Then the server stops and the archive's address is printed.
# Usage: scripts/conversation.sh
#   TQ_CONVERSATION_DIR  where the run works (default build/conversation; emptied first)
#   TQ_CONVERSATION_MB   the size of the large clip in MB (default 100)
#   TQHOST               a tqhost to run; without it, the build's own is built first (as scripts/demo.sh does)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${TQ_JOBS:-$(( $(nproc) > 4 ? 4 : $(nproc) ))}
dir=${TQ_CONVERSATION_DIR:-build/conversation}
megabytes=${TQ_CONVERSATION_MB:-100}

if [ -z "${TQHOST:-}" ]; then
  scripts/install-deps.sh linux tools chat
  cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/linux -j"$jobs" --target tqhost
  TQHOST=$root/build/linux/tools/tqhost/tqhost
fi
# As a test (TQHOST given), a machine without the chat server skips the conversation.
if ! command -v prosody >/dev/null; then
  echo "SKIPPED: prosody is not installed (scripts/install-deps.sh chat installs it)"
  exit 77
fi
"$TQHOST" --help | grep -q '^ *chat' || { echo "conversation: $TQHOST has no chat mode (scripts/install-deps.sh chat)" >&2; exit 2; }

rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# Prosody runs as its own user when this runs as root: it reaches the server folder, nothing else here.
chmod 755 "$dir"

# What the conversation sends: the sample movie and picture, and a large clip of random bytes made now.
cp tools/tqhost/media/sample.mov "$dir/beach.mov"
cp tools/tqhost/media/sample.jpg "$dir/view.jpg"
head -c "$((megabytes * 1024 * 1024))" /dev/urandom >"$dir/long.mov"

cat >"$dir/ann.script" <<'STEPS'
wait-online bob 60
say bob Hi bob! Here is a clip from the beach.
send bob beach.mov
wait-text bob 120 window is open
wait-clip bob 120
say bob Lovely view <3 - now the long clip & all of it.
send bob long.mov
wait-text bob 900 arrived whole
say bob Good. I keep our conversation.
save bob
quit
STEPS

cat >"$dir/bob.script" <<'STEPS'
wait-online ann 60
wait-text ann 60 beach
wait-clip ann 120
open ann
expect-played ann
expect-file ann beach.mov
say ann My window is open and the movie plays.
send ann view.jpg
wait-clip ann 900
expect-file ann long.mov
say ann The long clip arrived whole.
wait-text ann 120 keep
quit
STEPS

# Runs inside with-chat-server.sh, which has exported the server's address.
cat >"$dir/run.sh" <<'RUN'
#!/usr/bin/env bash
set -euo pipefail
cd "$(dirname "$0")"
for user in ann bob; do
  # A password of its own for each account, in a file only we can read.
  (umask 077 && head -c 18 /dev/urandom | base64 >"$user.password")
  "$TQ_ROOT/scripts/chat-server.sh" adduser "$TQ_CHAT_DIR" "$user" "$PWD/$user.password"
  cat >"$user.account" <<ACCOUNT
address = $user@$TQ_CHAT_DOMAIN
host = $TQ_CHAT_HOST
port = $TQ_CHAT_PORT
password-file = $user.password
ca-file = $TQ_CHAT_CA
upload-origin = https://$TQ_CHAT_DOMAIN:$TQ_CHAT_HTTPS_PORT
stall-timeout = 30
ACCOUNT
done
echo "conversation: the server listens on $TQ_CHAT_HOST port $TQ_CHAT_PORT (uploads on $TQ_CHAT_HTTPS_PORT)"
# Each client's lines carry its user's name; both run at once.
"$TQHOST" --folder ann chat --account ann.account --script ann.script 2>&1 | sed -u 's/^/ann | /' &
ann=$!
"$TQHOST" --folder bob chat --account bob.account --script bob.script 2>&1 | sed -u 's/^/bob | /' &
bob=$!
status=0
wait "$ann" || status=1
wait "$bob" || status=1
exit "$status"
RUN
chmod +x "$dir/run.sh"

echo "conversation: ann and bob talk through a chat server of their own in $dir"
status=0
TQ_ROOT=$root TQHOST=$TQHOST scripts/with-chat-server.sh "$dir/server" "$dir/run.sh" || status=$?
echo "conversation: the server has stopped"
if [ "$status" -ne 0 ]; then
  echo "conversation: FAILED: a client failed (its lines above say which step)" >&2
  exit 1
fi

# What the conversation left: ann's archive with the text and a copy of each clip.
page=$(find "$dir/ann/Documents/lumo/myclips/ann" -path '*.TQsession/readme.html' | head -n 1)
[ -n "$page" ] || { echo "conversation: FAILED: ann saved no archive" >&2; exit 1; }
archive=$(dirname "$page")
for text in "Hi bob! Here is a clip from the beach." "My window is open and the movie plays." \
  "Lovely view &lt;3 - now the long clip &amp; all of it." "The long clip arrived whole."; do
  grep -qF "$text" "$page" || { echo "conversation: FAILED: the archive's page lacks \"$text\"" >&2; exit 1; }
done
for clip in beach.mov view.jpg long.mov; do
  found=""
  while IFS= read -r -d '' copy; do
    if cmp -s "$copy" "$dir/$clip"; then found=$copy; break; fi
  done < <(find "$archive" -type f -size "$(stat -c %s "$dir/$clip")c" -print0)
  [ -n "$found" ] || { echo "conversation: FAILED: the archive holds no copy of $clip" >&2; exit 1; }
  echo "conversation: the archive holds $clip as ${found#"$archive"/}"
done
url=$(python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$page")
echo "conversation: the saved conversation: $url"
