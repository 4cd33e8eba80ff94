#!/usr/bin/env bash
# Renders packaging/icons/velmor.svg to the PNG sizes installed beside it and to the Windows
# program's icon, packaging/windows/velmor.ico; run after editing it. Needs librsvg2-bin and
# icoutils.
set -euo pipefail
packaging="$(cd "$(dirname "$0")/../packaging" && pwd)"
icons="$packaging/icons"
pngs=()
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$icons/velmor.svg" -o "$icons/velmor-$size.png"
    pngs+=("$icons/velmor-$size.png")
done
# The small sizes as bitmaps, which every Windows reads; the largest as PNG, as Windows keeps it.
icotool --create --output="$packaging/windows/velmor.ico" "${pngs[@]:0:5}" --raw="${pngs[5]}"
