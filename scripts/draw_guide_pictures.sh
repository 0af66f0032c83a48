#!/usr/bin/env bash
# Makes the user guide's pictures in resources/Guide/ (run by hand; the outputs are committed):
# the example skin, and what each method makes of it, run in batch mode, the sprite area cut
# off and everything drawn at a quarter of its size with ImageMagick.
# Usage: scripts/draw_guide_pictures.sh [path/to/malvoren]   (default: build/src/main/malvoren)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/src/main/malvoren}")
out="$PWD/resources/Guide"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/tidewater.xml examples/tidewater.png "$work"
mkdir -p "$out"
shrink() {  # picture, width, height of the skin part, output name
    /usr/bin/convert "$1" -crop "$2x$3+0+0" +repage -resize 25% -depth 8 -strip "$out/$4"
}
shrink "$work/tidewater.png" 1024 768 original.png
# method, width, height: each at a size that shows what it does.
while read -r method width height; do
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_DATA_HOME="$work/data" \
        XDG_CONFIG_HOME="$work/config" \
        "$program" -w "$width" -h "$height" -r "$method" \
        "$work/tidewater.xml" "$work/$method.xml" 2>/dev/null
    shrink "$work/$method.png" "$width" "$height" "$method.png"
done <<'SIZES'
simple 1280 800
border 1280 1024
browser 1024 1000
smart 1280 1024
SIZES
