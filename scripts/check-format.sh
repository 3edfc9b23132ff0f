#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a C or C++ file that git tracks is not laid out as .clang-format says (clang-format
# --dry-run -Werror; `clang-format -i FILE` lays one out), or when a source file has no licence line.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
# Every source file carries its licence in its first lines (data the library reads or installs as it is,
# and the fuzzers' inputs, do not).
missing=$(git ls-files -- '*.c' '*.cpp' '*.h' '*.mjs' '*.sh' '*.cmake' '*.def' '*.in' 'CMakeLists.txt' '*/CMakeLists.txt' \
            .ci/run docs/Doxyfile | while read -r f; do
            head -n 3 "$f" | grep -q 'SPDX-License-Identifier: MIT' || echo "$f"; done)
if [ -n "$missing" ]; then
  echo "check-format: no SPDX-License-Identifier line at the top of:" >&2
  echo "$missing" >&2
  exit 1
fi
echo "check-format: every file is laid out and carries its licence"
