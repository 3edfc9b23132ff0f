#!/usr/bin/env bash
# The shared library's dynamic symbol table holds exactly the exports of hostkit/exports.h: the 68
# plain names, the decorated fsMakeMovieClipFullyQualified and the host extension; nothing else of ours.
set -euo pipefail
library=$1
header=$2
expected=$(grep -oE '^ *X\([A-Za-z_]+\)' "$header" | sed -E 's/ *X\((.*)\)/\1/'
           grep -oE '"_Z[^"]+"' "$header" | tr -d '"')
actual=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' |
         grep -vE '^(_init|_fini|_edata|_end|__bss_start)$')
diff <(sort <<<"$expected") <(sort <<<"$actual") && echo "exports match: $(wc -l <<<"$expected") names"
