#!/usr/bin/env bash
# The tools doing their jobs: help texts, the sphere the build uses, shape
# descriptions, pictures, OBJ round trips and recordings.
# usage: tool_examples.sh S3D QUORVEX_RECORD QUORVEX_MAKEDATA GIF_PROBE BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute s3d="$1" record="$2" makedata="$3" probe="$4" build="$5" source="$6" webp_probe="$7"
cd "$work"

# Width and height of a PNG file, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }

# Every command answers --help on standard output with status 0.
for c in info render from-obj to-obj sphere; do
  out=$("$s3d" "$c" --help) || fail "s3d $c --help exits non-zero"
  [[ $out == "usage: s3d $c "* ]] || fail "s3d $c --help: $out"
done
[[ $("$s3d" --help) == "usage: s3d COMMAND"* ]] || fail "s3d --help"
[[ $("$record" --help) == "usage: quorvex-record "* ]] || fail "quorvex-record --help"
[[ $("$makedata" --help) == "usage: quorvex-makedata "* ]] || fail "quorvex-makedata --help"

# The sphere generator's defaults are the demo's own file, as the build makes it.
"$s3d" sphere ball.s3d
cmp -s ball.s3d "$build/SPHERE2.S3D" || fail "s3d sphere defaults differ from the build's SPHERE2.S3D"
info=$("$s3d" info ball.s3d)
grep -qx "counts        86 corners, 96 plates" <<<"$info" || fail "sphere counts: $info"
grep -qx "plates by corner count  3: 24  4: 72" <<<"$info" || fail "sphere plates: $info"
grep -qx "corners       86 shared, 0 in one plate, 0 unused" <<<"$info" || fail "sphere sharing: $info"
"$s3d" sphere small.s3d --rings 3 --segments 5 --radius 7.5
json=$("$s3d" info small.s3d --json)
[[ $json == *'"corners": 12, "plates": 15, "well_formed": true, "bounds": {"min": ['*', -7.5, '*'"max": ['*', 7.5, '*'"plates_by_corners": {"3": 10, "4": 5}'* ]] ||
  fail "small sphere: $json"

# Pictures: 4:3 at every scale, the same arguments the same bytes, and the
# angles, the position and the palette all showing in the picture.
cp ball.s3d before.s3d
"$s3d" render ball.s3d -o a.png
[ "$(png_size a.png)" = 320x240 ] || fail "render picture is $(png_size a.png)"
"$s3d" render ball.s3d -o a3.png --scale 3
[ "$(png_size a3.png)" = 960x720 ] || fail "render --scale 3 picture is $(png_size a3.png)"
"$s3d" render ball.s3d -o again.png
cmp -s a.png again.png || fail "the same render twice differs"
"$s3d" render ball.s3d -o turned.png --angles 0.3 -0.2 0.1 --light 5 -10 3 --shading-range 8
"$s3d" render ball.s3d -o moved.png --position 40 150 900
head -c 768 /dev/zero | tr '\0' '\077' > white.plt
"$s3d" render ball.s3d -o white.png --palette white.plt
for p in turned moved white; do cmp -s a.png $p.png && fail "render $p looks like the default picture"; done
cmp -s ball.s3d before.s3d || fail "render changed its input"

# OBJ round trips give back the same shape file.
"$s3d" to-obj ball.s3d ball.obj
grep -c '^v ' ball.obj | grep -qx 86 || fail "to-obj wrote $(grep -c '^v ' ball.obj) vertices"
grep -c '^f ' ball.obj | grep -qx 96 || fail "to-obj wrote $(grep -c '^f ' ball.obj) faces"
"$s3d" from-obj ball.obj back.s3d
cmp -s ball.s3d back.s3d || fail "sphere -> OBJ -> shape differs"
"$s3d" from-obj "$source/examples/house.obj" house.s3d --scale 1.5 --colour 32
"$s3d" to-obj house.s3d house.obj
"$s3d" from-obj house.obj house2.s3d --colour 32
cmp -s house.s3d house2.s3d || fail "house -> shape -> OBJ -> shape differs"
json=$("$s3d" info house.s3d --json)
[[ $json == *'"corners": 10, "plates": 7,'*'"plates_by_corners": {"4": 5, "5": 2}'* ]] || fail "house: $json"
# Scaled by 1.5 and turned upright: OBJ y from -15 to 18 becomes -27 to 22.5.
[[ $json == *'"min": [-22.5, -27, -18], "max": [22.5, 22.5, 18]'* ]] || fail "house bounds: $json"
# A plate no OBJ face can hold is left out, with a note.
"$s3d" to-obj "$source/tests/demo/data/ball.s3d" odd.obj 2> note.txt || fail "to-obj of a shape with odd plates"
grep -q "2 plates of fewer than 3 corners left out" note.txt || fail "to-obj note: $(cat note.txt)"

# Recordings, in a folder holding the data files.
mkdir rec
cp ball.s3d rec/SPHERE2.S3D
"$makedata" rec
cmp -s rec/basics.plt "$build/basics.plt" || fail "quorvex-makedata wrote another palette than the build's"
cd rec
"$record" --frames 182 --gif demo.gif
# 182 ticks are ten seconds: delays of 5 and 6 hundredths, 1000 in all, looping.
[ "$("$probe" demo.gif)" = "320 240 182 1000 1 5 6" ] || fail "GIF: $("$probe" demo.gif)"
"$record" --frames 20 --gif big.gif --scale 2
[ "$("$probe" big.gif | cut -d' ' -f1-4)" = "640 480 20 110" ] || fail "GIF --scale 2: $("$probe" big.gif)"
mkdir shots
"$record" --frames 3 --png shots --scale 2
[ "$(ls shots)" = "$(printf 'frame00000.png\nframe00001.png\nframe00002.png')" ] || fail "PNG frames: $(ls shots)"
[ "$(png_size shots/frame00002.png)" = 640x480 ] || fail "PNG frame is $(png_size shots/frame00002.png)"
cmp -s shots/frame00001.png shots/frame00002.png && fail "consecutive frames are the same picture"
"$record" --frames 7 --raw frames.raw
[ "$(stat -c %s frames.raw)" -eq $((7 * 64000)) ] || fail "raw recording is $(stat -c %s frames.raw) bytes"
# Every frame a viewer shows of a GIF is the run's frame, compared with the
# raw recording of the same run: balls clicked in, the light moved.
for run in "600 1" "60 3"; do
  read -r frames scale <<< "$run"
  "$record" --frames "$frames" --input "$source/tests/demo/data/input.txt" --raw run.raw
  "$record" --frames "$frames" --input "$source/tests/demo/data/input.txt" --gif run.gif --scale "$scale"
  "$probe" run.gif run.raw > probe.txt || fail "GIF of $frames frames at scale $scale: $(cat probe.txt)"
  # All but the first store only the rectangle that changed.
  [ "$(sed -n 2p probe.txt | cut -d' ' -f1)" = $((frames - 1)) ] || fail "GIF rectangles: $(cat probe.txt)"
  # The WebP, decoded by libwebp, shows the same frames tick by tick,
  # looping, a frame 54 ms at least (the still stretches of this run, one
  # frame the same as the one before, lengthen the frame shown).
  "$record" --frames "$frames" --input "$source/tests/demo/data/input.txt" --webp run.webp --scale "$scale"
  "$webp_probe" run.webp run.raw basics.plt > probe.txt 2>&1 || fail "WebP of $frames frames at scale $scale: $(cat probe.txt)"
  [ "$(cut -d' ' -f1,2,5,6 probe.txt)" = "$((320 * scale)) $((240 * scale)) 1 54" ] ||
    fail "WebP of $frames frames at scale $scale: $(cat probe.txt)"
done
# 182 ticks are 9996 ms, to the nearest millisecond.
"$record" --frames 182 --webp demo.webp
[ "$("$webp_probe" demo.webp)" = "320 240 182 9996 1 54 55" ] || fail "WebP: $("$webp_probe" demo.webp 2>&1)"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "help, sphere, info, render, OBJ round trips and recordings all as expected"
