#!/usr/bin/env bash
# Renders packaging/icons/velmor.svg to the PNG sizes installed beside it; run after editing it.
set -euo pipefail
icons="$(cd "$(dirname "$0")/../packaging/icons" && pwd)"
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$icons/velmor.svg" -o "$icons/velmor-$size.png"
done
