#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmark programs `target...` of an earlier commit beside this tree, for the figures
# "before": git's copy of that commit in build/bench/before/source, built in build/bench/before/build.
# With --this-bench the commit's bench/ is replaced by this tree's, so that both sides run the same
# measurements. Prints that build folder.
# Usage: bench/before-tree.sh [--this-bench] REF target...
set -euo pipefail
cd "$(dirname "$0")/.."
this_bench=false
if [ "${1:-}" = --this-bench ]; then
  this_bench=true
  shift
fi
ref=$1
shift
before=build/bench/before
source="$before/source"
jobs=${TQ_JOBS:-4}
commit=$(git rev-parse --verify "$ref^{commit}")
if [ "$(cat "$before/commit" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$before"
  mkdir -p "$source"
  git archive "$commit" | tar -x -C "$source"
  echo "$commit" >"$before/commit"
fi
rm -rf "$source/bench"
if $this_bench; then
  cp -r bench "$source/bench"
else
  git archive "$commit" bench | tar -x -m -C "$source" # new times: the build sees the change
fi
cmake -S "$source" -B "$before/build" -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_BENCH=ON -DTQ_BUILD_TESTS=OFF \
  >/dev/null
cmake --build "$before/build" --target "$@" -j"$jobs" >/dev/null
echo "$before/build"
