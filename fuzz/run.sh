#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzzers with clang, libFuzzer and AddressSanitizer (build/fuzz) and runs one of them for a
# bounded time from its seed corpus.
# Usage: fuzz/run.sh [fuzzer] [seconds] [workers]   (defaults: config, 120, 1)
#   fuzzer   any fuzz/<name>_fuzz.cpp: config, names, archive, quenda...
#   workers  parallel fuzzing processes sharing one corpus (at most TQ_JOBS)
# The seeds are fuzz/corpus/<name>_fuzz (with the installed tqconfig.xml for the configuration), the
# dictionary fuzz/<name>.dict where there is one. TQ_FUZZ_LOCALE sets the locale the fuzzer runs in
# (default C; ru_RU.CP1251 or ja_JP.SJIS reach quenda's code-page paths); extra libFuzzer options may
# follow in TQ_FUZZ_OPTIONS. The corpus it grows stays in build/fuzz/corpus-<name>; findings land in
# build/fuzz/artifacts-<name>.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzzer=config
if [[ $# -gt 0 && ! $1 =~ ^[0-9]+$ ]]; then
  fuzzer=$1
  shift
fi
seconds=${1:-120}
workers=${2:-1}
jobs=${TQ_JOBS:-4}
(( workers > jobs )) && workers=$jobs
build=build/fuzz
if [[ ! -f fuzz/${fuzzer}_fuzz.cpp ]]; then
  echo "fuzz/run.sh: no fuzzer named $fuzzer (fuzz/${fuzzer}_fuzz.cpp)" >&2
  exit 2
fi

scripts/install-deps.sh linux fuzz locales
flags="-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DTQ_WERROR=ON -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_FUZZ=ON
cmake --build "$build" --target "${fuzzer}_fuzz" -j"$jobs"

# The fuzzer runs inside the build folder, where libFuzzer leaves its per-worker logs; every path it is
# given is whole.
root=$PWD
build=$root/$build
seeds=()
[[ -d fuzz/corpus/${fuzzer}_fuzz ]] && seeds+=("$root/fuzz/corpus/${fuzzer}_fuzz")
[[ $fuzzer == config ]] && seeds+=("$root/resources/lumo-resources")
options=()
[[ -f fuzz/$fuzzer.dict ]] && options+=("-dict=$root/fuzz/$fuzzer.dict")
(( workers > 1 )) && options+=("-jobs=$workers" "-workers=$workers")

corpus="$build/corpus-$fuzzer"
artifacts="$build/artifacts-$fuzzer"
mkdir -p "$corpus" "$artifacts"
log="$build/${fuzzer}_fuzz.log"
rm -f "$log" "$build"/fuzz-*.log
set +e
# shellcheck disable=SC2086
(cd "$build" && LC_ALL=${TQ_FUZZ_LOCALE:-C} ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  "$build/fuzz/${fuzzer}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "${options[@]}" ${TQ_FUZZ_OPTIONS:-} "$corpus" "${seeds[@]}" >"$log" 2>&1)
status=$?
set -e
# With several workers libFuzzer writes one log per worker in the folder it runs in, and copies each into
# its own output when the worker ends.
rm -f "$build"/fuzz-*.log
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)|ERROR|SUMMARY|_fuzz:' "$log" || true
runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}')
echo "$fuzzer: $runs executions; corpus: $(ls "$corpus" | wc -l) inputs; findings: $(ls "$artifacts" | wc -l); log: $log"
exit $status
