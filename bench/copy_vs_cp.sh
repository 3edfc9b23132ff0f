#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library's copy of one large clip against `cp`, side by side in one run, and (as root, with
# xfsprogs) the clone on a small XFS image. Usage: bench/copy_vs_cp.sh [megabytes] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-512}
rounds=${2:-9}
build=build/bench

scripts/install-deps.sh linux bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_copy -j"${TQ_JOBS:-4}" >/dev/null
work="$build/copy-work"
mkdir -p "$work"
"$build/bench/bench_copy" "$work" "$megabytes" "$rounds"
