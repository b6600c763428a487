#!/usr/bin/env bash
# The README's "bring your own shape", end to end: the example OBJ house is
# converted with s3d from-obj, dropped in a folder as SPHERE2.S3D, and the
# demo run there headless; its frames must show houses, not the sphere.
# usage: own_shape.sh S3D QUORVEX_RECORD BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute s3d="$1" record="$2" build="$3" source="$4"
frames=101
input=$source/docs/demo-input.txt

# The README's commands, with the palette found through QUORVEX_DATA.
mkdir "$work/houses"
cd "$work/houses"
"$s3d" from-obj "$source/examples/house.obj" SPHERE2.S3D
QUORVEX_DATA=$build "$record" --frames $frames --input "$input" --png . --scale 2
"$s3d" from-obj "$source/examples/house.obj" house.s3d --scale 3 --colour 64
"$s3d" render house.s3d -o house.png --position 160 105 100 --angles 0 0.7 0.3 --scale 2
QUORVEX_DATA=$build "$record" --frames $frames --input "$input" --raw house.raw

# The same run with the demo's own ball.
mkdir "$work/balls"
cd "$work/balls"
QUORVEX_DATA=$build "$record" --frames $frames --input "$input" --raw ball.raw
cd "$work"

info=$("$s3d" info houses/SPHERE2.S3D)
grep -qx "counts        10 corners, 7 plates" <<<"$info" || { echo "converted house: $info"; exit 1; }
[ "$(ls houses/frame*.png | wc -l)" -eq $frames ] || { echo "expected $frames pictures"; exit 1; }
[ -s houses/house.png ] || { echo "no picture of the house"; exit 1; }
[ "$(stat -c %s houses/house.raw)" -eq $((frames * 64000)) ] || { echo "expected $frames frames"; exit 1; }

# Lit pixels per frame of a recording.
lit() { od -An -v -tu1 -w64000 "$1" | awk '{ n = 0; for (i = 1; i <= NF; i++) if ($i) n++; print n }'; }
paste <(lit houses/house.raw) <(lit balls/ball.raw) > lit.txt
# Every frame shows the balls' places filled with something, and in every
# frame that something covers another area than the sphere would: the
# balls start and move alike (the same random throws), only the shape differs.
awk -v frames=$frames '
  $1 < 500 { printf "frame %d: only %d lit pixels\n", NR - 1, $1; bad = 1 }
  $1 == $2 { printf "frame %d: as many lit pixels as with the sphere (%d)\n", NR - 1, $1; bad = 1 }
  END { if (NR != frames) { print "read " NR " frames"; bad = 1 } exit bad }' lit.txt
cmp -s houses/house.raw balls/ball.raw && { echo "the frames equal the sphere run"; exit 1; }
echo "$frames frames of houses: $(head -1 lit.txt | cut -f1) lit pixels in the first (sphere: $(head -1 lit.txt | cut -f2))"
