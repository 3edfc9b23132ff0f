#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs the test suite of one target.
# Usage: scripts/test.sh [linux|asan|i386|windows]   (default: linux)
#   linux    x86-64
#   asan     x86-64 with AddressSanitizer and UndefinedBehaviorSanitizer
#   i386     32-bit Linux (-m32)
#   windows  the 32-bit Windows DLL, cross-built with mingw-w64 and tested under Wine
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-linux}
jobs=${TQ_JOBS:-$(( $(nproc) > 8 ? 8 : $(nproc) ))}
werror=${TQ_WERROR:-ON}

case "$target" in
  linux)
    # chat: the chat mode of tqhost and the server its tests talk to (the tests labelled chat).
    scripts/install-deps.sh linux tools locales abi chat
    cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_WERROR="$werror"
    cmake --build build/linux -j"$jobs"
    ctest --test-dir build/linux -j"$jobs" --output-on-failure
    ;;
  asan)
    scripts/install-deps.sh linux tools locales abi chat
    cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTQ_SANITIZE=ON -DTQ_WERROR="$werror"
    cmake --build build/asan -j"$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build/asan -j"$jobs" --output-on-failure
    ;;
  i386)
    scripts/install-deps.sh linux tools locales abi i386
    cmake -S . -B build/i386 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux-i386.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_WERROR="$werror"
    cmake --build build/i386 -j"$jobs"
    ctest --test-dir build/i386 -j"$jobs" --output-on-failure
    ;;
  windows)
    scripts/install-deps.sh linux tools locales windows
    scripts/build-windows-deps.sh "$PWD/build/windows-deps/prefix"
    cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
      -DTQ_WINDOWS_DEPS="$PWD/build/windows-deps/prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_WERROR="$werror"
    cmake --build build/windows -j"$jobs"
    # Every test program runs under Wine in build/windows/wine (see tests/support/win32/wine-run.sh).
    ctest --test-dir build/windows -j"$jobs" --output-on-failure
    ;;
  *) echo "test.sh: unknown target $target" >&2; exit 2 ;;
esac
