#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs the test suite of one target.
# Usage: scripts/test.sh [linux|asan|i386|windows]   (default: linux)
#   linux    x86-64
#   asan     x86-64 with AddressSanitizer and UndefinedBehaviorSanitizer
#   i386     32-bit Linux (-m32)
#   windows  the 32-bit Windows DLL, cross-built with mingw-w64 and tested under Wine
#
# Each target installs everything its own suite needs (the browser tests' Chromium and playwright-core
# included), so that it runs every test that CI (.ci/run) runs on that target. After CTest's summary, every
# test that did not run is listed with its reason: the SKIPPED: line it printed (exit 77), or for a
# Google Test the message of its GTEST_SKIP. A test skipped for want of what scripts/install-deps.sh
# installs (its reason names the script) fails the run: the target's install list is short of it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-linux}
jobs=${TQ_JOBS:-$(( $(nproc) > 8 ? 8 : $(nproc) ))}
werror=${TQ_WERROR:-ON}

# Runs the suite of build folder $1 (any arguments after it are put before ctest, an environment), then
# names each skipped test with its reason; the exit status is CTest's, or 1 when only the skips failed.
run_suite() {
  local dir=$1 rc=0
  shift
  local junit=$PWD/$dir/Testing/skipped-junit.xml
  rm -f "$junit"
  env "$@" ctest --test-dir "$dir" -j"$jobs" --output-on-failure --output-junit "$junit" || rc=$?
  if [ -f "$junit" ] && ! skipped_summary "$junit" && [ "$rc" -eq 0 ]; then rc=1; fi
  return "$rc"
}

# From CTest's JUnit report: each test that did not run, with the reason its output gives.
skipped_summary() {
  awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    function report() {
      if (name != "" && skipped) {
        n++
        if (why ~ /install-deps\.sh/) missing++
        lines[n] = sprintf("  %s: %s", name, why != "" ? why : "(no reason printed; " message ")")
      }
      name = ""; skipped = 0; why = ""; message = ""; after_skip = 0
    }
    /<testcase / { report(); match($0, /name="[^"]*"/); name = unescape(substr($0, RSTART + 6, RLENGTH - 7)) }
    /<skipped/ { skipped = 1; if (match($0, /message="[^"]*"/)) message = substr($0, RSTART + 9, RLENGTH - 10) }
    {
      line = $0; sub(/^[ \t]*<system-out>/, "", line)
      if (why == "" && match(line, /SKIPPED: .*/)) why = unescape(substr(line, RSTART + 9))
      else if (why == "" && after_skip && line != "") why = unescape(line)
      after_skip = line ~ /: Skipped$/
    }
    END {
      report()
      if (n == 0) { print "Every test ran; none was skipped."; exit }
      print n == 1 ? "1 test was skipped, for the reason it gave:" : n " tests were skipped, each for the reason it gave:"
      for (i = 1; i <= n; i++) print lines[i]
      if (missing) {
        printf "test.sh: %d of them for want of what scripts/install-deps.sh installs: ", missing
        print "this target must install it"
        exit 1
      }
    }' "$1"
}

case "$target" in
  linux)
    # chat: the chat mode of tqhost and the server its tests talk to (the tests labelled chat); browser:
    # Chromium and playwright-core for the archive pages in a real browser (the tests named browser.*).
    scripts/install-deps.sh linux tools locales abi chat federation browser
    cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_WERROR="$werror"
    cmake --build build/linux -j"$jobs"
    run_suite build/linux
    ;;
  asan)
    scripts/install-deps.sh linux tools locales abi chat federation browser
    cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTQ_SANITIZE=ON -DTQ_WERROR="$werror"
    cmake --build build/asan -j"$jobs"
    run_suite build/asan ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
    ;;
  i386)
    # The i386 build runs natively, so its browser tests run too.
    scripts/install-deps.sh linux tools locales abi i386 browser
    cmake -S . -B build/i386 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux-i386.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_WERROR="$werror"
    cmake --build build/i386 -j"$jobs"
    run_suite build/i386
    ;;
  windows)
    # chat: the server that the Windows client talks through in the conversations and the hostile
    # cases, and their peers; browser: Chromium for the archive of a conversation of Windows clients.
    scripts/install-deps.sh linux tools locales windows chat browser
    scripts/build-windows-deps.sh "$PWD/build/windows-deps/prefix"
    # The conversation of a Windows and a Linux client (chat.conversation.windows) takes its Linux tqhost
    # from the Linux suite's build, configured as that suite configures it (after it, nothing to build).
    cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_WERROR="$werror" >/dev/null
    cmake --build build/linux -j"$jobs" --target tqhost
    cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
      -DTQ_WINDOWS_DEPS="$PWD/build/windows-deps/prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_WERROR="$werror" \
      -DTQ_LINUX_TQHOST="$PWD/build/linux/tools/tqhost/tqhost"
    cmake --build build/windows -j"$jobs"
    # Every test program runs under Wine in build/windows/wine (see tests/support/win32/wine-run.sh).
    run_suite build/windows
    ;;
  *) echo "test.sh: unknown target $target" >&2; exit 2 ;;
esac
