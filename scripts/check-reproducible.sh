#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two builds of the committed tree from two different folders install the same programs and libraries,
# byte for byte apart from their build ids: nothing installed names a path of the build machine.
# Usage: scripts/check-reproducible.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${TQ_JOBS:-4}
work=$(mktemp -d /tmp/tq-check-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
say() { printf 'check-reproducible: %s\n' "$*"; }
die() { printf 'check-reproducible: FAILED: %s\n' "$*" >&2; exit 1; }

# The same commit in two folders of different names and depths, built alike and installed under the
# same prefix (through DESTDIR, since the prefix itself is part of what an install records).
for tree in "$work/one" "$work/deeper/second tree"; do
  mkdir -p "$tree"
  git archive HEAD | tar -x -C "$tree"
  cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/opt/tq \
    -DTQ_BUILD_TESTS=OFF >/dev/null
  cmake --build "$tree/build" -j"$jobs" >/dev/null
  DESTDIR="$tree/install" cmake --install "$tree/build" >/dev/null
done

strip_id() { objcopy --remove-section .note.gnu.build-id "$1" "$2"; }
compared=0
for f in bin/tqhost lib/libtqsessionmanager.so.1 lib/libquenda.so.1; do
  a="$work/one/install/opt/tq/$f" b="$work/deeper/second tree/install/opt/tq/$f"
  [ -e "$a" ] && [ -e "$b" ] || die "the install has no $f"
  ! grep -q -a -F "$work" "$a" || die "$f names the folder it was built in"
  strip_id "$a" "$work/a" && strip_id "$b" "$work/b"
  cmp -s "$work/a" "$work/b" || die "$f differs between the two builds"
  compared=$((compared + 1))
done
say "$compared installed files are the same from both folders, and none names its build folder"
