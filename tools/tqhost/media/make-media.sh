#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the sample movie and picture that tqhost sends in its demo: a two-second QuickTime movie of a
# test pattern with a tone, and a small JPEG of a Mandelbrot set, both generated from scratch by ffmpeg.
# The committed files came from this script; run it again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
../../../scripts/install-deps.sh media
exact=(-map_metadata -1 -fflags +bitexact)
ffmpeg -y -hide_banner -loglevel error \
  -f lavfi -i "testsrc2=size=160x120:rate=12:duration=2" \
  -f lavfi -i "sine=frequency=660:sample_rate=22050:duration=2" \
  -c:v libx264 -preset veryslow -crf 32 -pix_fmt yuv420p -c:a aac -b:a 24k -shortest \
  "${exact[@]}" -flags:v +bitexact -flags:a +bitexact -movflags +faststart sample.mov
ffmpeg -y -hide_banner -loglevel error -f lavfi -i "mandelbrot=size=160x120:rate=1" -frames:v 1 -q:v 6 \
  "${exact[@]}" -flags +bitexact sample.jpg
ls -l sample.mov sample.jpg
