#!/usr/bin/env bash
# Renders the program icon for the hicolor theme at every size it is installed in:
#   resources/render-icons.sh [OUTPUT_FOLDER]      (default: resources/icons)
# 16 px has its own drawing and 22/24 px share one (the 32 px drawing blurs when scaled
# down that far); 32 px and up come from Varnex.svg, which is also the scalable icon.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/icons}"
mkdir -p "$out"
rsvg-convert -w 16 -h 16 "$here/Varnex-16.svg" -o "$out/Varnex-16.png"
rsvg-convert -w 22 -h 22 "$here/Varnex-22.svg" -o "$out/Varnex-22.png"
rsvg-convert -w 22 -h 22 --page-width 24 --page-height 24 --left 1 --top 1 \
    "$here/Varnex-22.svg" -o "$out/Varnex-24.png"
for size in 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$here/Varnex.svg" -o "$out/Varnex-$size.png"
done
