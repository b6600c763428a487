#!/usr/bin/env bash
# Makes the README's pictures from a build: the demo as an animated GIF, and
# the example house alone and in the demo.
# usage: docs/make-pictures.sh [BUILD_DIR]   (default build)
set -euo pipefail
docs=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$docs/../build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 240 frames (about 13 s): six balls, ten more added by left clicks, then
# the mouse circling so the light swings round.
QUORVEX_DATA=$build "$build/quorvex-record" --frames 240 --input "$docs/demo-input.txt" --gif "$docs/demo.gif"

# The house alone: three times the size, in the green band of the palette.
"$build/s3d" from-obj "$docs/../examples/house.obj" house.s3d --scale 3 --colour 64
"$build/s3d" render house.s3d -o "$docs/house.png" --position 160 105 100 --angles 0 0.7 0.3 --scale 2
# The house as the demo's ball.
"$build/s3d" from-obj "$docs/../examples/house.obj" SPHERE2.S3D
mkdir shots
QUORVEX_DATA=$build "$build/quorvex-record" --frames 101 --input "$docs/demo-input.txt" --png shots --scale 2
cp shots/frame00100.png "$docs/houses.png"
ls -l "$docs"/demo.gif "$docs"/house.png "$docs"/houses.png

# docs/inside.md: frame 120 of the same run (sixteen balls) looked inside.
cd "$work" && rm -rf SPHERE2.S3D shots && mkdir views
record() { QUORVEX_DATA=$build "$build/quorvex-record" --frames 120 --input "$docs/demo-input.txt" "$@"; }
for view in depth overdraw plates fate wire; do
  rm -f views/* && record --view "$view" --side-by-side --png views
  cp views/frame00119.png "$docs/inside-$view.png"
done
for view in depth-high depth-low; do
  rm -f views/* && record --view "$view" --png views
  cp views/frame00119.png "$docs/inside-$view.png"
done
record --build-up 64 --gif "$docs/inside-build-up.gif"
record --why 200,120 > "$docs/inside-why.txt"
ls -l "$docs"/inside-*
