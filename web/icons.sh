#!/usr/bin/env bash
# The favicon and the app's icons, from a frame of the demo: the native
# recorder's frame 119 (scripted, so the same on every build), a square
# around its largest ball, scaled down with ImageMagick.
# usage: icons.sh NATIVE_BUILD OUT
set -euo pipefail
native=$(realpath "$1") out=$(realpath "$2") convert=${CONVERT:-convert}
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
# The recorder reads the data files from the current folder.
(cd "$native" && env -u QUORVEX_DATA ./quorvex-record --frames 120 --png "$frames" --scale 5 > /dev/null)
"$convert" "$frames/frame00119.png" -crop 600x600+625+400 +repage "$frames/square.png"
for size in 512 192 180; do
  "$convert" "$frames/square.png" -resize ${size}x${size} -strip "$frames/icon-$size.png"
  mv "$frames/icon-$size.png" "$out/icon-$size.png"
done
"$convert" "$frames/square.png" -define icon:auto-resize=32,16 "$frames/favicon.ico"
mv "$frames/favicon.ico" "$out/favicon.ico"
