#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shared library's dynamic symbol table holds exactly the exports of hostkit/exports.h: the 68
# plain names, the decorated fsMakeMovieClipFullyQualified and the host extension; nothing else of ours.
# Each carries the library's one version node as its default version (name@@node).
set -euo pipefail
library=$1
header=$2
node=${3:-}
expected=$(grep -oE '^ *X\([A-Za-z_]+\)' "$header" | sed -E 's/ *X\((.*)\)/\1/'
           grep -oE '"_Z[^"]+"' "$header" | tr -d '"')
symbols=$(nm -D --defined-only --with-symbol-versions "$library" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' |
          grep -vE '^(_init|_fini|_edata|_end|__bss_start)(@.*)?$')
actual=$(sed -E 's/@.*//' <<<"$symbols")
diff <(sort <<<"$expected") <(sort <<<"$actual")
if [ -n "$node" ]; then
  unversioned=$(grep -vE "@@$node\$" <<<"$symbols" || true)
  [ -z "$unversioned" ] || { echo "exports without the version node $node:"; echo "$unversioned"; exit 1; }
fi
echo "exports match: $(wc -l <<<"$expected") names${node:+, each at $node}"
