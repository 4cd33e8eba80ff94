#!/usr/bin/env bash
# Renders Velmor's icon to the PNG sizes installed beside it and to the Windows program's icon,
# packaging/windows/velmor.ico; run after editing a drawing. 16 and 24 pixels have drawings of
# their own, on those sizes' pixel grids (packaging/icons/velmor-16.svg, velmor-24.svg): the
# large drawing shrunk that far blurs. Needs librsvg2-bin and icoutils.
set -euo pipefail
packaging="$(cd "$(dirname "$0")/../packaging" && pwd)"
icons="$packaging/icons"
pngs=()
for size in 16 24 32 48 64 128 256; do
    drawing="$icons/velmor-$size.svg"
    [ -f "$drawing" ] || drawing="$icons/velmor.svg"
    rsvg-convert -w "$size" -h "$size" "$drawing" -o "$icons/velmor-$size.png"
    pngs+=("$icons/velmor-$size.png")
done
# The small sizes as bitmaps, which every Windows reads; the largest as PNG, as Windows keeps it.
icotool --create --output="$packaging/windows/velmor.ico" "${pngs[@]:0:6}" --raw="${pngs[6]}"
