#!/usr/bin/env bash
# Fails when a C or C++ file that git tracks is not laid out as .clang-format says (clang-format
# --dry-run -Werror); `clang-format -i FILE` lays one out.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "check-format: every file is laid out"
