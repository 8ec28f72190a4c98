#!/usr/bin/env bash
# Regenerates the committed PNGs and the tray icon's pixels from the two SVG sources; building
# does not run this. Needs rsvg-convert (Debian: librsvg2-bin) and ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")"

# 16 px gets its own simplified drawing; the rest scale the program icon.
mkdir -p hicolor/16
rsvg-convert -w 16 -h 16 varnel-tray.svg -o hicolor/16/varnel.png
# The tray shows its icon from the start: as plain pixels it needs no image decoder, whose
# plugins Qt would load all at once.
{
  echo "// Made by make-pngs.sh from hicolor/16/varnel.png: icon 151, the tray's 16 x 16 picture, as"
  echo "// RGBA bytes, row by row."
  echo "#pragma once"
  echo
  echo "namespace varnel {"
  echo
  echo "inline constexpr int TrayIconSize = 16;"
  echo "// clang-format off"
  echo "inline constexpr unsigned char TrayIconPixels[TrayIconSize * TrayIconSize * 4] = {"
  convert hicolor/16/varnel.png -depth 8 rgba:- | od -An -v -tu1 -w16 |
    sed -E 's/^ +//; s/ +/, /g; s/^/    /; s/$/,/'
  echo "};"
  echo "// clang-format on"
  echo
  echo "}  // namespace varnel"
} >tray_icon_pixels.h
for size in 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/$size"
  rsvg-convert -w "$size" -h "$size" varnel.svg -o "hicolor/$size/varnel.png"
done
