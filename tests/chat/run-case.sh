#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one chat case in a work folder of this run's own, BASE.XXXXXX, so that two runs of one build side
# by side (scripts/stress-windows.sh) never share a server's, a namespace's or a Wine prefix's folder.
# Every @WORK@ in the command becomes that folder. The folder goes when the case passes or is skipped; a
# failed case's stays to be looked into, and its name is the last line.
#
#   tests/chat/run-case.sh BASE CMD [ARGS...]
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: run-case.sh BASE CMD [ARGS...]" >&2; exit 2; }
base=$1
shift
mkdir -p "$(dirname "$base")"
rm -rf "$base" # a folder of the fixed name that an older build left
work=$(mktemp -d "$base.XXXXXX") || exit 1
# As root the chat server runs as its own user, which must reach its folder below this one.
chmod 755 "$work"
args=()
for a in "$@"; do args+=("${a//@WORK@/$work}"); done
"${args[@]}"
rc=$?
if [ "$rc" -eq 0 ] || [ "$rc" -eq 77 ]; then
  rm -rf "$work"
else
  echo "run-case: the failed case's folder is $work"
fi
exit "$rc"
