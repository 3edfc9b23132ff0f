#!/usr/bin/env bash
# The configuration load (read, parse, build the tree, release) against xmlwf parsing the same
# generated tqconfig.xml, each as a whole process, side by side in one run: rounds alternate which runs
# first, and the medians give the ratio. Then the same comparison in process, without process start-up.
# Usage: bench/config_vs_xmlwf.sh [rounds] [megabytes]   (default: 15 rounds, 20 MB)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
megabytes=${2:-20}
build=build/bench

scripts/install-deps.sh linux bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_config_load -j"${TQ_JOBS:-4}" >/dev/null
program="$build/bench/bench_config_load"
file="$build/tqconfig-${megabytes}mb.xml"
[ -f "$file" ] || "$program" --generate="$file" --megabytes="$megabytes"
xmlwf "$file" >/dev/null # well-formed, and both start from a warm page cache
"$program" --load="$file"

now() { date +%s%N; }
time_ms() { local start end; start=$(now); "$@" >/dev/null; end=$(now); echo $(( (end - start) / 1000 )); }
load=() parse=()
for ((r = 0; r < rounds; r++)); do
  if (( r % 2 )); then
    load+=("$(time_ms "$program" --load="$file")"); parse+=("$(time_ms xmlwf "$file")")
  else
    parse+=("$(time_ms xmlwf "$file")"); load+=("$(time_ms "$program" --load="$file")")
  fi
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
lm=$(median "${load[@]}"); pm=$(median "${parse[@]}")
echo "file: $file ($(( $(stat -c %s "$file") / 1024 )) KiB), $rounds rounds"
awk -v l="$lm" -v p="$pm" 'BEGIN { printf "xmlwf: %.1f ms   load+tree+release: %.1f ms   ratio: %.2f\n", p/1000, l/1000, l/p }'
echo "phases of one more load: $("$program" --load="$file")"

TQ_BENCH_CONFIG="$file" "$program" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=console 2>/dev/null | tee "$build/config_load.txt"
awk '/_median/ { t[$1] = $2 } END { if (t["BM_ReadAndParseOnly_median"]) printf "in process: ratio %.2f\n", t["BM_LoadTreeAndRelease_median"] / t["BM_ReadAndParseOnly_median"] }' "$build/config_load.txt"
