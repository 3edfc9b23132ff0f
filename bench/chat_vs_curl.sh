#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A clip from ann to bob through a chat server of the benchmark's own, two tqhost chat clients against the
# curl tool alone moving the same file through the same server, side by side in one run.
# Usage: bench/chat_vs_curl.sh [megabytes] [rounds]   (default 256 MB, 3 rounds; needs 2.5 times that on disk)
#   TQ_BENCH_BUILD    the build folder that holds tqhost and bench_chat_slot (default build/bench)
#   TQ_BENCH_WINDOWS  a Windows build folder (build/windows): ann is then its tqhost.exe under Wine, in a
#                     Wine prefix of the benchmark's own, and bob the Linux tqhost
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
megabytes=${1:-256}
rounds=${2:-3}
build=${TQ_BENCH_BUILD:-build/bench}
for program in "$build/tools/tqhost/tqhost" "$build/bench/bench_chat_slot"; do
  [ -x "$program" ] || { echo "chat_vs_curl: $program is not built (the chat mode needs scripts/install-deps.sh chat)" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "chat_vs_curl: the curl tool is missing" >&2; exit 2; }
work=$root/$build/chat-bench
rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
ann=()
if [ -n "${TQ_BENCH_WINDOWS:-}" ]; then
  windows=$(cd "$TQ_BENCH_WINDOWS" && pwd)
  [ -f "$windows/tools/tqhost/tqhost.exe" ] || { echo "chat_vs_curl: $windows has no tqhost.exe" >&2; exit 2; }
  # ann's lines are timed as they come: wine-run.sh's live mode, its Wine server stopped at the end.
  cat >"$work/tqhost-windows" <<WRAP
#!/usr/bin/env bash
TQ_WINE_LIVE=1 exec "$root/tests/support/win32/wine-run.sh" "$work/wine" "$windows/stage" \
  "$windows/tools/tqhost/tqhost.exe" "\$@"
WRAP
  chmod +x "$work/tqhost-windows"
  trap 'WINEPREFIX="$work/wine/prefix" wineserver -k 2>/dev/null || true' EXIT
  "$work/tqhost-windows" --help >/dev/null
  ann=("$work/tqhost-windows")
  echo "chat_vs_curl: ann is the Windows client under Wine, bob the Linux one"
fi
status=0
TQ_ROOT=$root scripts/with-chat-server.sh "$work/server" /usr/bin/python3 bench/chat_vs_curl.py \
  "$root/$build/tools/tqhost/tqhost" "$root/$build/bench/bench_chat_slot" "$work" "$megabytes" "$rounds" \
  "${ann[@]}" || status=$?
exit "$status"
