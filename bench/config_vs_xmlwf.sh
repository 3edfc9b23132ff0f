#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The configuration load (read, parse, build the tree, release) against xmlwf parsing the same file, each
# as a whole process, on a generated tqconfig.xml of each shape (bench_config_load --shape): blocks of
# parameters, service levels without white space at two depths, long texts. The load is measured twice
# in the same run: as it is, and as it was at the commit TQ_BENCH_BEFORE, whose tree is built beside
# this one (bench/before-tree.sh). Rounds turn which of the three runs first; the medians give the ratios of
# processor time and of peak resident memory (GNU time's maximum resident set size) to xmlwf's. Then, for each
# shape, the same comparison in process, without process start-up.
# Usage: bench/config_vs_xmlwf.sh [rounds] [megabytes] [shape...]   (default: 15 rounds, 20 MB, all)
#   TQ_BENCH_BEFORE=REF   the commit measured as before (default: the one this load was last changed
#                         against); set it empty to measure only the load as it is
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
megabytes=${2:-20}
shift $(($# < 2 ? $# : 2))
shapes=("$@")
[ ${#shapes[@]} -eq 0 ] && shapes=(blocks levels deep texts)
before_ref=${TQ_BENCH_BEFORE-3ab413c}
build=build/bench
jobs=${TQ_JOBS:-4}

scripts/install-deps.sh linux bench
command -v /usr/bin/time >/dev/null || { echo "config_vs_xmlwf: needs GNU time (package time)" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_config_load -j"$jobs" >/dev/null
program="$build/bench/bench_config_load"

# The earlier tree, from git's copy of that commit: the same build, another source.
before=""
if [ -n "$before_ref" ]; then
  before="$(bench/before-tree.sh "$before_ref" bench_config_load)/bench/bench_config_load"
fi

# One whole process: the processor time it took (user and system) in microseconds, and its peak
# resident set in KiB, on one line. Processor time, not wall time: the machine is shared, and a run that
# waits for a processor should not count the wait. The shell's own clock counts milliseconds, where GNU
# time counts hundredths, too coarse for a run of a tenth of a second; GNU time gives the peak.
peak_file=$(mktemp)
trap 'rm -f "$peak_file"' EXIT
measure() {
  local TIMEFORMAT='%3U %3S' cpu
  cpu=$({ time /usr/bin/time -o "$peak_file" -f '%M' "$@" >/dev/null 2>&1; } 2>&1)
  awk -v cpu="$cpu" -v peak="$(tail -n 1 "$peak_file")" \
    'BEGIN { split(cpu, t, " "); printf "%d %d\n", (t[1] + t[2]) * 1000000, peak }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for shape in "${shapes[@]}"; do
  file="$build/tqconfig-$shape-${megabytes}mb.xml"
  [ -f "$file" ] || "$program" --generate="$file" --shape="$shape" --megabytes="$megabytes"
  xmlwf "$file" >/dev/null # well-formed, and every run starts from a warm page cache
  "$program" --load="$file" >/dev/null
  runs=(parse load)
  [ -n "$before" ] && runs+=(before)
  declare -A times=() peaks=()
  for ((r = 0; r < rounds; r++)); do
    for ((i = 0; i < ${#runs[@]}; i++)); do
      run=${runs[$(((i + r) % ${#runs[@]}))]}
      case $run in
        parse) read -r t m < <(measure xmlwf "$file") ;;
        load) read -r t m < <(measure "$program" --load="$file") ;;
        before) read -r t m < <(measure "$before" --load="$file") ;;
      esac
      times[$run]+=" $t"
      peaks[$run]+=" $m"
    done
  done
  for run in "${runs[@]}"; do
    # shellcheck disable=SC2086
    times[$run]=$(median ${times[$run]})
    # shellcheck disable=SC2086
    peaks[$run]=$(median ${peaks[$run]})
  done
  echo "shape $shape: $file ($(($(stat -c %s "$file") / 1024)) KiB), $rounds rounds"
  echo "  xmlwf: $((times[parse] / 1000)) ms, $((peaks[parse] / 1024)) MiB"
  for run in "${runs[@]:1}"; do
    echo "  $run: $((times[$run] / 1000)) ms, $((peaks[$run] / 1024)) MiB;" \
      "time ratio: $(ratio "${times[$run]}" "${times[parse]}") (goal 1.2);" \
      "peak ratio: $(ratio "${peaks[$run]}" "${peaks[parse]}") (goal 1.2)"
  done
  echo "  phases of one more load: $("$program" --load="$file")"
  TQ_BENCH_CONFIG="$file" "$program" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=console 2>/dev/null >"$build/config_load_$shape.txt"
  awk '/_median/ { t[$1] = $2 } END { if (t["BM_ReadAndParseOnly_median"]) printf "  in process: ratio %.2f\n", t["BM_LoadTreeAndRelease_median"] / t["BM_ReadAndParseOnly_median"] }' \
    "$build/config_load_$shape.txt"
  unset times peaks
done
