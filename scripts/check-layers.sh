#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails on an include that runs upward through the library's layers. The order, top to bottom, is the
# one HACKING.md explains; a folder may include its own headers and those of any folder
# below it, and the public headers (include/) everywhere but in platform/ and resources/.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(api archive transfers storage sessions config core containers platform resources)
# platform/ and resources/ speak only their own types: not even the public headers' ones.
self_contained=(platform resources)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
public=$(cd include && ls *.h)

status=0
while IFS= read -r -d '' file; do
    from=${file%%/*}
    while IFS=: read -r line target; do
        target=${target#*\"}
        target=${target%%\"*}
        folder=${target%%/*}
        if [[ $target != */* ]]; then
            # A header without a folder: one of the public headers, or a neighbour in the same folder.
            if grep -qx "$target" <<<"$public"; then
                for s in "${self_contained[@]}"; do
                    if [[ $from == "$s" ]]; then
                        echo "$file:$line: $from/ includes the public header $target"
                        status=1
                    fi
                done
            fi
            continue
        fi
        if [[ -z ${rank[$folder]+x} ]]; then
            echo "$file:$line: includes $target, which belongs to no layer"
            status=1
        elif ((rank[$folder] < rank[$from])); then
            echo "$file:$line: $from/ includes $target from $folder/, a layer above it"
            status=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "${layers[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.def' \) -print0 | sort -z)

if ((status == 0)); then echo "check-layers: every include runs down (${layers[*]})"; fi
exit $status
