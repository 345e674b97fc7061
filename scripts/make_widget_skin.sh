#!/usr/bin/env bash
# Draws the 512 x 512 skin of the default 3D widget styles with ImageMagick and writes it, as PNG data,
# into the skin bitmap of resources/RCDATA/defaultolstyles.txt. Each piece lies at the texture rectangle
# (left, top, right, bottom) that its template names there. Run by hand after changing the artwork.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
STYLES="$ROOT/resources/RCDATA/defaultolstyles.txt"
CONVERT=/usr/bin/convert
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# The palette of the 2D default style: dark greys, light thin strokes, small radii.
PANEL='#383838' TITLE='#505050' FACE='#545454' FACE_TOP='#6A6A6A' FIELD='#2C2C2C'
STROKE='#707070' LIGHT='#909090' INK='#E0E0E0'

# Window (5,3)-(210,162): a soft shadow, then the panel inset 10 left, 11 top, 18 right and bottom.
$CONVERT -size 512x512 xc:none \
  -fill '#000000' -draw "roundrectangle 17,16 197,147 6,6" -channel A -evaluate multiply 0.55 +channel \
  -blur 0x4 "$WORK/shadow.png"
$CONVERT "$WORK/shadow.png" \
  -fill "$PANEL" -stroke "$STROKE" -strokewidth 1 -draw "roundrectangle 15.5,14.5 191.5,143.5 5,5" \
  -stroke none -fill "$TITLE" -draw "roundrectangle 15,314 187,337 4,4" -draw "rectangle 15,330 187,337" \
  -stroke "$STROKE" -draw "line 15,337 187,337" \
  -stroke "$LIGHT" -fill none -draw "roundrectangle 15.5,314.5 187.5,340 4,4" \
  -stroke none -fill "$FACE" -draw "roundrectangle 14.5,400.5 140.5,431.5 4,4" \
  -stroke "$FACE_TOP" -draw "line 17,401.5 138,401.5" -stroke none \
  -fill none -stroke "$STROKE" -draw "roundrectangle 14.5,400.5 140.5,431.5 4,4" \
  -stroke none -fill "$FIELD" -draw "roundrectangle 164.5,401.5 279.5,421.5 3,3" \
  -fill none -stroke "$STROKE" -draw "roundrectangle 164.5,401.5 279.5,421.5 3,3" \
  -stroke "$LIGHT" -fill "$FIELD" -draw "roundrectangle 164.5,221.5 186.5,242.5 3,3" \
  -stroke none -fill "$INK" -stroke "$INK" -strokewidth 2.2 -fill none -draw "stroke-linecap round stroke-linejoin round" \
  -draw "polyline 171,260 175,264 182,255" \
  -stroke "$LIGHT" -strokewidth 1 -fill "$FIELD" -draw "circle 202,232.5 202,242" \
  -stroke none -fill "$INK" -draw "circle 201.5,261.5 201.5,265.5" \
  -fill "$FACE" -stroke "$LIGHT" -draw "roundrectangle 56.5,457.5 81.5,482.5 4,4" \
  -stroke "$INK" -strokewidth 2.5 -draw "line 63,464 75,476" -draw "line 75,464 63,476" \
  -stroke "$LIGHT" -strokewidth 1 -draw "line 112,469 104,477" -draw "line 112,473 108,477" \
  -draw "point 112,476" \
  -strip "PNG32:$WORK/skin.png"

HEX="$(od -An -v -tx1 "$WORK/skin.png" | tr -d ' \n' | tr 'a-f' 'A-F' | fold -w 64 | sed 's/^/      /')"
awk -v hex="$HEX" '
  /Bitmap.PNG = \{/ { print; print hex "}"; skip = 1; next }
  skip && /\}/ { skip = 0; next }
  !skip { print }
' "$STYLES" > "$WORK/styles.txt"
mv "$WORK/styles.txt" "$STYLES"
echo "skin written into $STYLES"
