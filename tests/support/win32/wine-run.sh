#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program of the build under Wine, in a Wine prefix of the build's own and without a
# display. CTest uses it as the cross-compiling emulator of every test program.
#
# Usage: wine-run.sh WINE-DIR DLL-DIR PROGRAM [ARGUMENTS...]
#
# WINE-DIR holds the prefix. DLL-DIR is searched for the DLLs a program imports (the library's own,
# which the static library's programs import too, as a program beside them would find them). The prefix is made on first use. Its documents
# folder (CSIDL_PERSONAL) is redirected to %TQ_TEST_DOCUMENTS%, which each test process sets to a folder
# of its own, so that tests running side by side never share one; by default it is a folder in WINE-DIR.
set -euo pipefail
# Wine takes only an absolute prefix, and the DLL folder becomes a Z: path: both may be given relative.
mkdir -p "$1"
wine_dir=$(realpath "$1")
dll_dir=$(realpath "$2")
shift 2
export WINEPREFIX=$wine_dir/prefix
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers, no menu entries on the machine.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine makes a missing Documents, Desktop... folder a link to the user's Unix home folder (or its XDG
# folder), which every test would then share, outside the build. With a home folder that does not exist
# it makes plain folders instead.
export HOME=$wine_dir/no-home
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/.tq-ready" ]; then
  exec 9>"$wine_dir/.prefix-lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.tq-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
      /v Personal /t REG_EXPAND_SZ /d '%TQ_TEST_DOCUMENTS%' /f >/dev/null
    # A temporary folder as short as /tmp, so that the tests' folders are as deep as on Linux and the
    # paths they build stay as far from the 260-character limit.
    mkdir -p "$WINEPREFIX/drive_c/tmp"
    for name in TEMP TMP; do
      wine reg add 'HKCU\Environment' /v $name /t REG_SZ /d 'C:\tmp' /f >/dev/null
    done
    wineserver -w
    touch "$WINEPREFIX/.tq-ready"
  fi
  flock -u 9
  exec 9>&-
fi

if [ -z "${TQ_TEST_DOCUMENTS:-}" ]; then
  mkdir -p "$wine_dir/documents"
  export TQ_TEST_DOCUMENTS="Z:${wine_dir//\//\\}\\documents"
fi
# Wine shows the Linux file system as drive Z:.
export WINEPATH="Z:${dll_dir//\//\\}${WINEPATH:+;$WINEPATH}"

# TQ_WINE_LIVE=1: a caller that reads the program's lines as they come (a benchmark timing them) gets
# them so: Wine's server, made persistent, and its own processes are started first, apart from this
# output, and the program then writes into it directly. The caller stops that server (wineserver -k).
if [ -n "${TQ_WINE_LIVE:-}" ]; then
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1
  exec wine "$@"
fi

# The first Wine process that finds no wineserver starts one, and Wine's own processes with it
# (services.exe, explorer.exe and the rest), which live on after it while other programs keep the server
# busy, and which inherit its standard output and error. A caller reading the program's output through
# a pipe, as CTest does, would then wait for those processes to end long after the program has (until
# the test's timeout, on a busy machine). On a terminal that does no harm; otherwise the program writes
# into files of this run's own, which reach the caller once it has ended.
if [ -t 1 ]; then
  exec wine "$@"
fi
out=$(mktemp "$wine_dir/run.XXXXXXXX.out")
err=${out%.out}.err
trap 'rm -f "$out" "$err"' EXIT
# Standard input given explicitly: a job started with & would read /dev/null otherwise.
wine "$@" <&0 >"$out" 2>"$err" &
pid=$!
trap 'kill "$pid" 2>/dev/null' INT TERM HUP
status=0
wait "$pid" || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
