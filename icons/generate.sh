#!/usr/bin/env bash
# Renders every bundle icon from the one vector source, zub.svg.
# Needs rsvg-convert (librsvg2-bin), png2icns (icnsutils) and icotool (icoutils).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() { rsvg-convert --width "$1" --height "$1" --format png zub.svg --output "$2"; }

render 32 32x32.png
render 128 128x128.png
render 256 128x128@2x.png

for size in 16 32 48 128 256 512; do
  render "$size" "$work/$size.png"
done
png2icns icon.icns "$work"/16.png "$work"/32.png "$work"/48.png "$work"/128.png "$work"/256.png "$work"/512.png >/dev/null
icotool --create --output icon.ico "$work"/16.png "$work"/32.png "$work"/48.png --raw="$work"/256.png
