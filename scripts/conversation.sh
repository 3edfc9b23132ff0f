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

# shellcheck source=scripts/conversation-steps.sh
. scripts/conversation-steps.sh
conversation_media "$dir" "$megabytes"
conversation_scripts "$dir" bob ann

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
# shellcheck source=scripts/conversation-steps.sh
. "$TQ_ROOT/scripts/conversation-steps.sh"
conversation_run "$PWD"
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
conversation_check "$dir"
