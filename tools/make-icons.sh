#!/usr/bin/env bash
# Renders the PNG sizes of the program icon from data/desktop/zandle.svg.
# Run after changing the SVG (needs rsvg-convert: apt-get install librsvg2-bin);
# the PNGs are kept in the repository so a build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/../data/desktop"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" zandle.svg -o "icons/zandle-$size.png"
done
