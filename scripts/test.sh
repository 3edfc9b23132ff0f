#!/usr/bin/env bash
# Sets up, builds and runs the test suite of one target.
# Usage: scripts/test.sh [linux|asan]   (default: linux)
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-linux}
jobs=${TQ_JOBS:-$(( $(nproc) > 8 ? 8 : $(nproc) ))}
werror=${TQ_WERROR:-ON}

case "$target" in
  linux)
    scripts/install-deps.sh linux tools
    cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_WERROR="$werror"
    cmake --build build/linux -j"$jobs"
    ctest --test-dir build/linux -j"$jobs" --output-on-failure
    ;;
  asan)
    scripts/install-deps.sh linux tools
    cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTQ_SANITIZE=ON -DTQ_WERROR="$werror"
    cmake --build build/asan -j"$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build/asan -j"$jobs" --output-on-failure
    ;;
  *) echo "test.sh: unknown target $target" >&2; exit 2 ;;
esac
