#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A clip from ann to bob through a chat server of the benchmark's own, two tqhost chat clients against the
# curl tool alone moving the same file through the same server, side by side in one run.
# Usage: bench/chat_vs_curl.sh [megabytes] [rounds]   (default 256 MB, 3 rounds; needs 2.5 times that on disk)
#   TQ_BENCH_BUILD  the build folder that holds tqhost and bench_chat_slot (default build/bench)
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
TQ_ROOT=$root exec scripts/with-chat-server.sh "$work/server" /usr/bin/python3 bench/chat_vs_curl.py \
  "$root/$build/tools/tqhost/tqhost" "$root/$build/bench/bench_chat_slot" "$work" "$megabytes" "$rounds"
