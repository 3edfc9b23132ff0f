#!/usr/bin/env bash
# The configuration load (read, parse, build the tree, release) against xmlwf parsing the same
# generated tqconfig.xml, each as a whole process, side by side in one run: rounds alternate which runs
# first, and the medians give the ratios of time and of peak resident memory (GNU time's maximum resident
# set size). Then the same comparison in process, without process start-up.
# Usage: bench/config_vs_xmlwf.sh [rounds] [megabytes]   (default: 15 rounds, 20 MB)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
megabytes=${2:-20}
build=build/bench

scripts/install-deps.sh linux bench
command -v /usr/bin/time >/dev/null || { echo "config_vs_xmlwf: needs GNU time (package time)" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_config_load -j"${TQ_JOBS:-4}" >/dev/null
program="$build/bench/bench_config_load"
file="$build/tqconfig-${megabytes}mb.xml"
[ -f "$file" ] || "$program" --generate="$file" --megabytes="$megabytes"
xmlwf "$file" >/dev/null # well-formed, and both start from a warm page cache
"$program" --load="$file"

# One whole process: its wall time in microseconds and its peak resident set in KiB, on one line.
measure() {
  local start end peak
  start=$(date +%s%N)
  peak=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $peak"
}
load=() parse=() loadPeak=() parsePeak=()
run_load() { read -r t m < <(measure "$program" --load="$file"); load+=("$t"); loadPeak+=("$m"); }
run_parse() { read -r t m < <(measure xmlwf "$file"); parse+=("$t"); parsePeak+=("$m"); }
for ((r = 0; r < rounds; r++)); do
  if (( r % 2 )); then run_load; run_parse; else run_parse; run_load; fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
lm=$(median "${load[@]}"); pm=$(median "${parse[@]}")
lp=$(median "${loadPeak[@]}"); pp=$(median "${parsePeak[@]}")
echo "file: $file ($(( $(stat -c %s "$file") / 1024 )) KiB), $rounds rounds"
awk -v l="$lm" -v p="$pm" 'BEGIN { printf "time   xmlwf: %.1f ms   load+tree+release: %.1f ms   ratio: %.2f (goal 1.3)\n", p/1000, l/1000, l/p }'
awk -v l="$lp" -v p="$pp" 'BEGIN { printf "peak   xmlwf: %.1f MiB  load+tree+release: %.1f MiB  ratio: %.2f (goal 2.0)\n", p/1024, l/1024, l/p }'
echo "phases of one more load: $("$program" --load="$file")"

TQ_BENCH_CONFIG="$file" "$program" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=console 2>/dev/null | tee "$build/config_load.txt"
awk '/_median/ { t[$1] = $2 } END { if (t["BM_ReadAndParseOnly_median"]) printf "in process: ratio %.2f\n", t["BM_LoadTreeAndRelease_median"] / t["BM_ReadAndParseOnly_median"] }' "$build/config_load.txt"
