#!/usr/bin/env bash
# Makes the editor's icon sizes from its drawing, res/icons/s13kaocgedit.svg:
# one PNG per size (the window icon and the Linux desktop's hicolor theme)
# and the ICO of the Windows programs. The results are committed beside the
# drawing, so that neither build needs these tools; run this again after
# changing the drawing. Needs rsvg-convert (librsvg2-bin) and icotool
# (icoutils).
set -euo pipefail
icons=$(cd "$(dirname "$0")/../res/icons" && pwd)
svg="$icons/s13kaocgedit.svg"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$icons/s13kaocgedit-$size.png"
done
# The 256-pixel picture goes in as PNG, as Windows reads it since Vista; the
# small ones as plain bitmaps.
icotool -c -o "$icons/s13kaocgedit.ico" \
  "$icons/s13kaocgedit-16.png" "$icons/s13kaocgedit-24.png" "$icons/s13kaocgedit-32.png" \
  "$icons/s13kaocgedit-48.png" -r "$icons/s13kaocgedit-256.png"
