#!/usr/bin/env bash
# Regenerates the committed PNGs from the two SVG sources; building does not run this.
# Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"

# 16 px gets its own simplified drawing; the rest scale the program icon.
mkdir -p hicolor/16
rsvg-convert -w 16 -h 16 varnel-tray.svg -o hicolor/16/varnel.png
cp hicolor/16/varnel.png tray-16.png
for size in 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/$size"
  rsvg-convert -w "$size" -h "$size" varnel.svg -o "hicolor/$size/varnel.png"
done
