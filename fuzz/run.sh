#!/usr/bin/env bash
# Builds the fuzzers with clang, libFuzzer and AddressSanitizer (build/fuzz) and runs one of them for a
# bounded time from its seed corpus: the configuration fuzzer (with the installed tqconfig.xml) or the
# name fuzzer.
# Usage: fuzz/run.sh [seconds] [config|names]   (default: 120 config)
# The corpus it grows stays in build/fuzz/corpus (build/fuzz/names_corpus for the names); findings land
# in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
fuzzer=${2:-config}
jobs=${TQ_JOBS:-4}
build=build/fuzz

scripts/install-deps.sh linux fuzz
flags="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DTQ_WERROR=ON -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_FUZZ=ON
cmake --build "$build" --target "${fuzzer}_fuzz" -j"$jobs"

mkdir -p "$build/artifacts"
log="$build/${fuzzer}_fuzz.log"
case "$fuzzer" in
  config) corpus="$build/corpus"; inputs=(fuzz/corpus resources/lumo-resources); extra=(-dict=fuzz/config.dict) ;;
  names) corpus="$build/names_corpus"; inputs=(fuzz/names_corpus); extra=() ;;
  *) echo "run.sh: unknown fuzzer $fuzzer" >&2; exit 2 ;;
esac
mkdir -p "$corpus"
set +e
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 "$build/fuzz/${fuzzer}_fuzz" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "${extra[@]}" -artifact_prefix="$build/artifacts/" \
  "$corpus" "${inputs[@]}" >"$log" 2>&1
status=$?
set -e
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)|ERROR|SUMMARY|_fuzz:' "$log" || true
echo "corpus: $(ls "$corpus" | wc -l) inputs; findings: $(ls "$build/artifacts" | wc -l); log: $log"
exit $status
