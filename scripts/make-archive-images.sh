#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the three images of the archive page from the pixel art below and writes them as GIFs into
# resources/lumo-resources/images with Debian's netpbm. The GIFs are committed; run this only to change
# them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh pictures
out=resources/lumo-resources/images
mkdir -p "$out"

# Each art character is one pixel; the palette maps characters to colours. "." is the background, which
# becomes transparent.
palette='.=255 255 255 #=58 64 74 o=250 250 250 b=120 170 230 s=150 200 245 g=80 160 80 y=250 200 40 r=215 60 60 w=252 252 252'

# art-to-ppm SCALE < art > ppm
art_to_ppm() {
    awk -v scale="$1" -v palette="$palette" '
        BEGIN { n = split(palette, p, " "); for (i = 1; i <= n; i += 3) { split(p[i], kv, "="); c[kv[1]] = kv[2] " " p[i+1] " " p[i+2] } }
        { rows[NR] = $0; if (length($0) > w) w = length($0) }
        END {
            print "P3"; print w * scale, NR * scale; print 255
            for (r = 1; r <= NR; r++) for (sy = 0; sy < scale; sy++) {
                line = ""
                for (x = 1; x <= w; x++) { ch = substr(rows[r], x, 1); if (!(ch in c)) ch = "."; for (sx = 0; sx < scale; sx++) line = line c[ch] " " }
                print line
            }
        }'
}

gif() { art_to_ppm "$1" | ppmtogif -transparent rgb:ff/ff/ff 2>/dev/null > "$out/$2"; }

# A strip of film.
gif 1 pictureMenuMovie.gif <<'ART'
................
.##############.
.#o#bbbbbbbb#o#.
.###bbbbbbbb###.
.#o#bbbbbbbb#o#.
.###bbbbbbbb###.
.#o#bbbbbbbb#o#.
.##############.
.#o#bbbbbbbb#o#.
.###bbbbbbbb###.
.#o#bbbbbbbb#o#.
.###bbbbbbbb###.
.#o#bbbbbbbb#o#.
.##############.
................
................
ART

# A framed picture: sky, sun and a hill.
gif 1 pictureMenuPict.gif <<'ART'
................
.##############.
.#ssssssssssss#.
.#ssssssssyyss#.
.#sssssssyyyys#.
.#sssssssyyyys#.
.#ssssssssyyss#.
.#ssssgsssssss#.
.#sssgggssssss#.
.#ssgggggsssgg#.
.#sgggggggsggg#.
.#gggggggggggg#.
.#gggggggggggg#.
.##############.
................
................
ART

# The logo: the letters TQ on a speech bubble with a play mark.
gif 3 TQLogo.gif <<'ART'
.........................................
..bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..
.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.
.bbwwwwwwwwwbbbbwwwwwwwbbbbbbbbbbbbbbbbb.
.bbwwwwwwwwwbbbwwwwwwwwwbbbbbrbbbbbbbbbb.
.bbbbbwwwbbbbbwwwbbbbbwwwbbbbrrbbbbbbbbb.
.bbbbbwwwbbbbbwwwbbbbbwwwbbbbrrrbbbbbbbb.
.bbbbbwwwbbbbbwwwbbbbbwwwbbbbrrrrbbbbbbb.
.bbbbbwwwbbbbbwwwbbbbbwwwbbbbrrrrrbbbbbb.
.bbbbbwwwbbbbbwwwbbbwbwwwbbbbrrrrbbbbbbb.
.bbbbbwwwbbbbbwwwbbbwwwwwbbbbrrrbbbbbbbb.
.bbbbbwwwbbbbbbwwwwwwwwwbbbbbrrbbbbbbbbb.
.bbbbbwwwbbbbbbbwwwwwwwwwbbbbrbbbbbbbbbb.
.bbbbbbbbbbbbbbbbbbbbbbbwbbbbbbbbbbbbbbb.
..bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb..
.......bbbb..............................
......bbb................................
.....bb..................................
.........................................
ART
ls -l "$out"
