#!/usr/bin/env bash
# Makes velto-editor.ico, the program's icon group for Windows, from the PNG pictures in
# host/icons. Usage: make-icon.sh OUTPUT.ico
#
# Sizes 16 to 128 are stored as 32-bit bitmaps, which every version of Windows reads;
# the 256-pixel picture is stored as PNG as it stands (icotool -r), which keeps the file
# small and is what the system expects at that size.
set -euo pipefail

out=${1:?usage: make-icon.sh OUTPUT.ico}
icons="$(cd "$(dirname "$0")/../icons" && pwd)"
app_id=app.velto.Editor

command -v icotool >/dev/null || { echo "make-icon.sh: icotool not found (Debian package icoutils)" >&2; exit 1; }

bitmaps=()
for size in 16 24 32 48 64 72 96 128; do
  bitmaps+=("$icons/$app_id-$size.png")
done

# Write beside the target and rename, so that a failed run leaves no half-made icon.
tmp="$out.tmp.$$"
trap 'rm -f "$tmp"' EXIT
icotool -c -b 32 -o "$tmp" "${bitmaps[@]}" -r "$icons/$app_id-256.png"
mv -f "$tmp" "$out"
