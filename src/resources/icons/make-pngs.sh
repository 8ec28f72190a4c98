#!/usr/bin/env bash
# Regenerates the committed PNGs and the tray icon's pixels from the two SVG sources; building
# does not run this. Needs rsvg-convert (Debian: librsvg2-bin) and ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")"

# 16 px gets its own simplified drawing; the rest scale the program icon.
render() {  # size, output
  if [ "$1" -eq 16 ]; then svg=varnel-tray.svg; else svg=varnel.svg; fi
  rsvg-convert -w "$1" -h "$1" "$svg" -o "$2"
}
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/$size"
  render "$size" "hicolor/$size/varnel.png"
done

# The tray shows its icon from the start: as plain pixels it needs no image decoder, whose
# plugins Qt would load all at once. The sizes are those trays ask for, and each at double
# density.
tray_sizes=(16 22 24 32 44 48 64 96)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
{
  echo "// Made by make-pngs.sh from the two SVGs: icon 151, the tray's pictures at the sizes trays"
  echo "// ask for, as RGBA bytes, row by row."
  echo "#pragma once"
  echo
  echo "#include <array>"
  echo
  echo "namespace varnel {"
  echo
  echo "// clang-format off"
  for size in "${tray_sizes[@]}"; do
    render "$size" "$tmp/$size.png"
    echo "inline constexpr unsigned char TrayIconPixels$size[$size * $size * 4] = {"
    convert "$tmp/$size.png" -depth 8 rgba:- | od -An -v -tu1 -w16 |
      sed -E 's/^ +//; s/ +/, /g; s/^/    /; s/$/,/'
    echo "};"
  done
  echo "// clang-format on"
  echo
  echo "struct TrayIconPicture {"
  echo "  int size;  // width and height in pixels"
  echo "  const unsigned char* pixels;"
  echo "};"
  echo
  echo "// Smallest first."
  echo "inline constexpr std::array<TrayIconPicture, ${#tray_sizes[@]}> TrayIconPictures = {{"
  for size in "${tray_sizes[@]}"; do
    echo "    {$size, TrayIconPixels$size},"
  done
  echo "}};"
  echo
  echo "}  // namespace varnel"
} >tray_icon_pixels.h
