#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A real conversation between two chat clients: starts a chat server of the project's own on loopback,
# makes the accounts ann and bob, and runs `tqhost chat` twice, as two processes, through a scripted
# conversation. ann sends a movie while bob's window is closed; bob opens the window and the queued movie
# plays; bob sends a picture back; they chat; a clip of 100 MB made for the run goes across; ann saves the
# conversation. Then the server stops and the archive's address is printed.
# Usage: scripts/conversation.sh [linux|windows|wine]
#   linux (the default): both clients are the Linux tqhost
#   windows: ann is the Windows tqhost.exe under Wine, bob the Linux one
#   wine: both are the Windows tqhost.exe under Wine
#   TQ_CONVERSATION_DIR  where the run works (default build/conversation[-windows|-wine]; emptied first)
#   TQ_CONVERSATION_IN   instead: a folder in which each run makes a work folder of its own, so that runs
#                        side by side (a test of two suites at once) never share one; removed once the run
#                        passed
#   TQ_CONVERSATION_MB   the size of the large clip in MB (default 100)
#   TQHOST               the Linux tqhost to run; without it, the build's own is built first (as
#                        scripts/demo.sh does)
#   TQHOST_WINDOWS       the Windows tqhost.exe, in a build folder whose stage/ holds the library's DLLs;
#                        without it, build/windows's own is built first
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${TQ_JOBS:-$(( $(nproc) > 4 ? 4 : $(nproc) ))}
target=${1:-linux}
case "$target" in
  linux) dir=${TQ_CONVERSATION_DIR:-build/conversation} ;;
  windows | wine) dir=${TQ_CONVERSATION_DIR:-build/conversation-$target} ;;
  *) echo "usage: conversation.sh [linux|windows|wine]" >&2; exit 2 ;;
esac
megabytes=${TQ_CONVERSATION_MB:-100}
if [ -n "${TQ_CONVERSATION_IN:-}" ]; then
  mkdir -p "$TQ_CONVERSATION_IN"
  dir=$(mktemp -d "$TQ_CONVERSATION_IN/run.XXXXXX")
fi

if [ -z "${TQHOST:-}" ] && [ "$target" != wine ]; then
  scripts/install-deps.sh linux tools chat
  cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/linux -j"$jobs" --target tqhost
  TQHOST=$root/build/linux/tools/tqhost/tqhost
fi
if [ "$target" != linux ] && [ -z "${TQHOST_WINDOWS:-}" ]; then
  scripts/install-deps.sh linux tools windows
  scripts/build-windows-deps.sh "$root/build/windows-deps/prefix"
  cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
    -DTQ_WINDOWS_DEPS="$root/build/windows-deps/prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/windows -j"$jobs" --target tqhost
  TQHOST_WINDOWS=$root/build/windows/tools/tqhost/tqhost.exe
fi
# As a test (TQHOST given), a machine without the chat server skips the conversation.
if ! command -v prosody >/dev/null; then
  echo "SKIPPED: prosody is not installed (scripts/install-deps.sh chat installs it)"
  exit 77
fi
rm -rf "$dir"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# Each client is a command: the Linux tqhost itself, or tqhost.exe under Wine (in the Wine prefix of its
# build, finding the library's DLLs in its stage folder, as its tests do).
if [ "$target" != linux ]; then
  windows_build=$(cd "$(dirname "$TQHOST_WINDOWS")/../.." && pwd)
  cat >"$dir/tqhost-windows" <<WRAP
#!/usr/bin/env bash
exec "$root/tests/support/win32/wine-run.sh" "$windows_build/wine" "$windows_build/stage" "$TQHOST_WINDOWS" "\$@"
WRAP
  chmod +x "$dir/tqhost-windows"
fi
case "$target" in
  linux) ann_host=$TQHOST bob_host=$TQHOST ;;
  windows) ann_host=$dir/tqhost-windows bob_host=$TQHOST ;;
  wine) ann_host=$dir/tqhost-windows bob_host=$dir/tqhost-windows ;;
esac
for host in "$ann_host" "$bob_host"; do
  "$host" --help | grep -q '^ *chat' || { echo "conversation: $host has no chat mode (scripts/install-deps.sh chat)" >&2; exit 2; }
done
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

echo "conversation: ann and bob ($target) talk through a chat server of their own in $dir"
# A Windows client under Wine checks the server's chain with Wine's code: keys it checks right.
if [ "$target" != linux ]; then export TQ_CHAT_KEY=rsa:2048; fi
status=0
TQ_ROOT=$root TQHOST_ANN=$ann_host TQHOST_BOB=$bob_host scripts/with-chat-server.sh "$dir/server" "$dir/run.sh" ||
  status=$?
echo "conversation: the server has stopped"
if [ "$status" -ne 0 ]; then
  echo "conversation: FAILED: a client failed (its lines above say which step)" >&2
  exit 1
fi

# What the conversation left: ann's archive with the text and a copy of each clip.
conversation_check "$dir"
if [ -n "${TQ_CONVERSATION_IN:-}" ]; then rm -rf "$dir"; fi
