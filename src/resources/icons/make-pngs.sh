#!/usr/bin/env bash
# Regenerates the committed PNGs and the built-in icon pixels from the two SVG sources; building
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

# Icons the program shows as plain pixels, which need no image decoder: the tray's, from the start
# (reading a PNG makes Qt load all its image plugins), and the monitor window's, whose decoding
# code would stay resident for the run. The tray's sizes are those trays ask for, each at double
# density too; the window's those a window manager shows it at. render() draws a size the same
# whichever icon shows it, so each size is one picture.
tray_sizes=(16 22 24 32 44 48 64 96)
window_sizes=(16 22 24 32 48 64)
mapfile -t sizes < <(printf '%s\n' "${tray_sizes[@]}" "${window_sizes[@]}" | sort -nu)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pictures() {  # name, sizes...
  local name=$1
  shift
  echo "inline constexpr std::array<IconPicture, $#> $name = {{"
  for size in "$@"; do
    echo "    {$size, IconPixels$size},"
  done
  echo "}};"
}
{
  echo "// Made by make-pngs.sh from the two SVGs: the pictures of icon 151 (the tray's) and icon 128"
  echo "// (the monitor window's) at the sizes they are shown at, as RGBA bytes, row by row."
  echo "#pragma once"
  echo
  echo "#include <array>"
  echo
  echo "namespace varnel {"
  echo
  echo "// clang-format off"
  for size in "${sizes[@]}"; do
    render "$size" "$tmp/$size.png"
    echo "inline constexpr unsigned char IconPixels${size}[$size * $size * 4] = {"
    convert "$tmp/$size.png" -depth 8 rgba:- | od -An -v -tu1 -w16 |
      sed -E 's/^ +//; s/ +/, /g; s/^/    /; s/$/,/'
    echo "};"
  done
  echo "// clang-format on"
  echo
  echo "struct IconPicture {"
  echo "  int size;  // width and height in pixels"
  echo "  const unsigned char* pixels;"
  echo "};"
  echo
  echo "// Smallest first."
  pictures TrayIconPictures "${tray_sizes[@]}"
  echo
  pictures WindowIconPictures "${window_sizes[@]}"
  echo
  echo "}  // namespace varnel"
} >icon_pixels.h
