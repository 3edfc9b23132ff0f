#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Windows suite (build/windows, ctest under Wine) N times at once, beside a CPU load, to bring
# out faults that only show when the machine is busy (a crash at process exit, a race with Wine's own
# threads). Every run must pass; a test that passes and then dies still fails its run.
#
# Usage: scripts/stress-windows.sh N [ROUNDS]
#   N        suites running side by side (default 4)
#   ROUNDS   how many times to start N suites (default 1); the totals cover every run
# Environment: TQ_JOBS tests at once in each suite (default 4); TQ_STRESS_LOAD busy processes beside
# the suites (default N); TQ_STRESS_FILTER a ctest -R pattern (default: the whole suite);
# TQ_STRESS_EXCLUDE a ctest -E pattern (tests known to fail on their own, which would hide the rest).
# Build the target first (scripts/test.sh windows). Logs stay in build/windows/stress/.
set -uo pipefail
cd "$(dirname "$0")/.."
n=${1:-4}
rounds=${2:-1}
jobs=${TQ_JOBS:-4}
load=${TQ_STRESS_LOAD:-$n}
filter=${TQ_STRESS_FILTER:-}
exclude=${TQ_STRESS_EXCLUDE:-}
build=build/windows
logs=$build/stress

case "$n$rounds$load" in *[!0-9]*) echo "stress-windows: N, ROUNDS and TQ_STRESS_LOAD are numbers" >&2; exit 2 ;; esac
[ -f "$build/CTestTestfile.cmake" ] || { echo "stress-windows: build $build first (scripts/test.sh windows)" >&2; exit 2; }
rm -rf "$logs"
mkdir -p "$logs"

burners=()
stop_load() {
  local pid
  for pid in "${burners[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${burners[@]}"; do wait "$pid" 2>/dev/null; done
  burners=()
}
trap stop_load EXIT
for ((i = 0; i < load; i++)); do
  (while :; do :; done) &
  burners+=($!)
done

runs=0
failed=0
for ((r = 1; r <= rounds; r++)); do
  pids=()
  for ((i = 1; i <= n; i++)); do
    log=$logs/run-$r-$i.log
    # Each run keeps its own ctest records, so runs side by side never write one file.
    ctest --test-dir "$build" -j"$jobs" --output-on-failure --output-log "$log.ctest" \
      ${filter:+-R "$filter"} ${exclude:+-E "$exclude"} >"$log" 2>&1 &
    pids+=($!)
  done
  for ((i = 1; i <= n; i++)); do
    runs=$((runs + 1))
    if ! wait "${pids[$((i - 1))]}"; then
      failed=$((failed + 1))
      echo "round $r run $i failed:"
      grep -E '\*\*\*(Failed|Exception|Timeout)' "$logs/run-$r-$i.log" | sed 's/^/  /'
    fi
  done
done

echo "stress-windows: $((runs - failed)) of $runs suite runs passed ($n side by side, $load busy processes); logs in $logs"
[ "$failed" -eq 0 ]
