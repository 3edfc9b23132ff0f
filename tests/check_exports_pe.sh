#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The DLL's export table holds exactly the exports of hostkit/exports.h, every one by name: the 68
# plain names undecorated, fsMakeMovieClipFullyQualified under its C++ decorated name and under
# Microsoft's, and the host extension, and nothing else. When the DLL imports quenda.dll, it takes the
# two functions by ordinal (1609 and 1611) and by no name.
# It imports nothing but DLLs that come with Windows, and quenda.dll.
# Usage: check_exports_pe.sh OBJDUMP DLL EXPORTS-HEADER
set -euo pipefail
objdump=$1
dll=$2
header=$3
dump=$("$objdump" -p "$dll")
status=0

expected=$(grep -oE '^ *X\([A-Za-z_]+\)' "$header" | sed -E 's/ *X\((.*)\)/\1/'
           grep -oE '"(_Z|\?)[^"]+"' "$header" | tr -d '"')
# The name pointer table: lines "[   n] name".
actual=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
              on && /^[ \t]*\[ *[0-9]+\]/ {print $NF; next}
              on && NF == 0 {on = 0}' <<<"$dump")
if ! diff <(sort <<<"$expected") <(sort <<<"$actual"); then
  echo "the export table differs from $header (<: only in the list, >: only in the DLL)"
  status=1
fi
# No export by ordinal alone: the address table has one entry per name.
addresses=$(awk '/^Export Address Table --/ {on = 1; next}
                 on && /^[ \t]*\[ *[0-9]+\]/ {n++; next}
                 on && NF == 0 {on = 0}
                 END {print n + 0}' <<<"$dump")
named=$(grep -c . <<<"$actual" || true)
if [ "$addresses" -ne "$named" ]; then
  echo "the DLL has $addresses exports, of which only $named have names"
  status=1
fi

# The runtime is linked in: besides quenda.dll the DLL imports only DLLs that come with Windows.
imports=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$dump")
foreign=$(grep -vxE 'kernel32\.dll|user32\.dll|shell32\.dll|comdlg32\.dll|winmm\.dll|msvcrt\.dll|advapi32\.dll|quenda\.dll' <<<"$imports" || true)
if [ -n "$foreign" ]; then
  echo "the DLL needs DLLs that do not come with Windows: $(tr '\n' ' ' <<<"$foreign")"
  status=1
fi

# Imports of quenda.dll: the member lines under its "vma: Hint/Ord Member-Name" heading, up to the blank
# line, each "thunk hint-or-ordinal name". An import by ordinal has the thunk's top bit set and no name.
quenda_note=""
if grep -qi 'DLL Name: quenda.dll' <<<"$dump"; then
  quenda=$(awk 'tolower($0) ~ /dll name: quenda\.dll/ {on = 1; next}
                on && /vma:/ {members = 1; next}
                on && members && NF == 0 {exit}
                on && members {print}' <<<"$dump")
  ordinals=$(awk '{print $2}' <<<"$quenda" | sort -n | tr '\n' ' ')
  if [ "$ordinals" != "1609 1611 " ]; then
    echo "quenda.dll is imported with ordinals '$ordinals', not 1609 and 1611"
    status=1
  fi
  if awk '$3 != "<none>" || length($1) != 8 || $1 !~ /^[89a-fA-F]/ {found = 1} END {exit !found}' <<<"$quenda"; then
    printf 'quenda.dll is imported by name:\n%s\n' "$quenda"
    status=1
  fi
  quenda_note="; quenda.dll imported by ordinal only (${ordinals% })"
fi
[ "$status" -eq 0 ] && echo "exports match: $named names$quenda_note"
exit "$status"
