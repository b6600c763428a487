#!/usr/bin/env bash
# The favicon, the app's icons and its screenshot, from a frame of the demo:
# the native recorder's frame 119 (scripted, so the same on every build); the
# icons a square around its largest ball, scaled down with ImageMagick; the
# maskable icon a wider square, so that the ball stays inside the circle a
# launcher may cut; the screenshot the whole frame at 1280x960.
# usage: icons.sh NATIVE_BUILD OUT
set -euo pipefail
native=$(realpath "$1") out=$(realpath "$2") convert=${CONVERT:-convert}
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
# The recorder reads the data files from the current folder.
(cd "$native" && env -u QUORVEX_DATA ./quorvex-record --frames 120 --png "$frames" --scale 5 > /dev/null)
frame=$frames/frame00119.png
"$convert" "$frame" -crop 600x600+625+400 +repage "$frames/square.png"
for size in 512 192 180; do
  "$convert" "$frames/square.png" -resize ${size}x${size} -strip "$frames/icon-$size.png"
  mv "$frames/icon-$size.png" "$out/icon-$size.png"
done
"$convert" "$frame" -crop 760x760+545+320 +repage -resize 512x512 -strip "$frames/maskable.png"
mv "$frames/maskable.png" "$out/icon-maskable-512.png"
"$convert" "$frame" -filter point -resize 1280x960 -strip "$frames/screenshot.png"
mv "$frames/screenshot.png" "$out/screenshot-1280x960.png"
"$convert" "$frames/square.png" -define icon:auto-resize=32,16 "$frames/favicon.ico"
mv "$frames/favicon.ico" "$out/favicon.ico"
