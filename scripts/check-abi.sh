#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shared library's ABI against the description of the release it belongs to (abi/): any change but
# added functions fails, so that a change which breaks a host built against the release is caught before
# it ships. Each architecture has its own description, since the records differ in width.
# Usage: scripts/check-abi.sh <library file> <architecture> [--update]
#   --update  writes the description anew (only when a new major version starts a new ABI)
set -euo pipefail
cd "$(dirname "$0")/.."
library=$1
arch=$2
baseline=abi/libtqsessionmanager.so.1-$arch.abi
# Only the types of the public headers count; where the build ran is no part of the ABI.
headers=(--headers-dir include)
if [ "${3:-}" = --update ]; then
  abidw "${headers[@]}" --drop-private-types --no-show-locs --no-corpus-path --no-comp-dir-path \
    --out-file "$baseline" "$library"
  sed -i "s|path='$PWD/|path='|" "$baseline"
  echo "check-abi: wrote $baseline"
  exit 0
fi
[ -f "$baseline" ] || { echo "check-abi: no description $baseline" >&2; exit 1; }
if ! report=$(abidiff --no-added-syms --drop-private-types --headers-dir2 include "$baseline" \
                 "$library"); then
  printf '%s\n' "$report"
  echo "check-abi: $library breaks the ABI of $baseline" >&2
  exit 1
fi
added=$(abidiff --drop-private-types --headers-dir2 include "$baseline" "$library" |
        sed -n 's/^Functions changes summary: .* \([0-9][0-9]*\) Added.*/\1/p' || true)
echo "check-abi: compatible with $baseline (${added:-0} functions added)"
