#!/usr/bin/env bash
# Builds the fuzzers with clang, libFuzzer and AddressSanitizer (build/fuzz) and runs one of them for a
# bounded time from its seed corpus.
# Usage: fuzz/run.sh [seconds] [fuzzer]   (default: 120 config)
#   config   tqconfig.xml: seeds in fuzz/corpus and the installed tqconfig.xml
#   quenda   the text conversion: seeds in fuzz/corpus-quenda, in the locale of TQ_FUZZ_LOCALE (default
#            C; ru_RU.CP1251 or ja_JP.SJIS reach the code-page paths)
# Extra libFuzzer options may follow in TQ_FUZZ_OPTIONS (for example -runs=5000000 -jobs=4).
# The corpus it grows stays in build/fuzz/corpus[-quenda]; findings land in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
fuzzer=${2:-config}
jobs=${TQ_JOBS:-4}
build=build/fuzz

case "$fuzzer" in
  config) grown=$build/corpus; seeds=(fuzz/corpus resources/lumo-resources); options=(-dict=fuzz/config.dict) ;;
  quenda) grown=$build/corpus-quenda; seeds=(fuzz/corpus-quenda); options=() ;;
  *) echo "fuzz/run.sh: unknown fuzzer $fuzzer" >&2; exit 2 ;;
esac

scripts/install-deps.sh linux fuzz locales
flags="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DTQ_WERROR=ON -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_FUZZ=ON
cmake --build "$build" --target "${fuzzer}_fuzz" -j"$jobs"

mkdir -p "$grown" "$build/artifacts"
log="$build/${fuzzer}_fuzz.log"
set +e
# shellcheck disable=SC2086
LC_ALL=${TQ_FUZZ_LOCALE:-C} ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 "$build/fuzz/${fuzzer}_fuzz" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "${options[@]}" ${TQ_FUZZ_OPTIONS:-} -artifact_prefix="$build/artifacts/" \
  "$grown" "${seeds[@]}" >"$log" 2>&1
status=$?
set -e
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)|ERROR|SUMMARY|_fuzz:' "$log" || true
echo "corpus: $(ls "$grown" | wc -l) inputs; findings: $(ls "$build/artifacts" | wc -l); log: $log"
exit $status
