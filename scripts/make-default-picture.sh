#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the default picture that every new user finds in My Clips (resources/lumo-resources/KAVOPicture.jpg):
# a 128x96 gradient with a play button, written as a PPM and encoded as a baseline JPEG.
# The picture is committed; run this only to draw it anew.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh pictures
ppm=$(mktemp)
trap 'rm -f "$ppm"' EXIT
python3 - "$ppm" <<'PY'
import sys

w, h = 128, 96
cx, cy, r = w / 2, h / 2, 30
rows = []
for y in range(h):
    row = bytearray()
    for x in range(w):
        t = (x + y) / (w + h)
        red, green, blue = int(30 + 60 * t), int(140 - 80 * t), int(170 + 60 * t)
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if d2 <= r * r:
            red, green, blue = (red + 255) // 2, (green + 255) // 2, (blue + 255) // 2
            # The play triangle: pointing right, centred a little right of the disc's middle.
            px, py = x - (cx - 8), abs(y - cy)
            if 0 <= px <= 26 and py <= 15 * (1 - px / 26):
                red, green, blue = 250, 250, 250
        if d2 > r * r and d2 <= (r + 2) ** 2:
            red, green, blue = 240, 240, 240
        row += bytes((red, green, blue))
    rows.append(bytes(row))
with open(sys.argv[1], "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h))
    f.write(b"".join(rows))
PY
cjpeg -quality 85 -optimize -outfile resources/lumo-resources/KAVOPicture.jpg "$ppm"
echo "wrote resources/lumo-resources/KAVOPicture.jpg ($(wc -c < resources/lumo-resources/KAVOPicture.jpg) bytes)"
