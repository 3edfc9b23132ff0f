#!/usr/bin/env bash
# Builds the fuzzers with clang, libFuzzer and AddressSanitizer (build/fuzz) and runs the configuration
# fuzzer for a bounded time from the seed corpus and the installed tqconfig.xml.
# Usage: fuzz/run.sh [seconds]   (default: 120)
# The corpus it grows stays in build/fuzz/corpus; findings land in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
jobs=${TQ_JOBS:-4}
build=build/fuzz

scripts/install-deps.sh linux fuzz
flags="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DTQ_WERROR=ON -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_FUZZ=ON
cmake --build "$build" --target config_fuzz -j"$jobs"

mkdir -p "$build/corpus" "$build/artifacts"
log="$build/config_fuzz.log"
set +e
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 "$build/fuzz/config_fuzz" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict=fuzz/config.dict -artifact_prefix="$build/artifacts/" \
  "$build/corpus" fuzz/corpus/config_fuzz resources/lumo-resources >"$log" 2>&1
status=$?
set -e
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)|ERROR|SUMMARY|config_fuzz:' "$log" || true
echo "corpus: $(ls "$build/corpus" | wc -l) inputs; findings: $(ls "$build/artifacts" | wc -l); log: $log"
exit $status
