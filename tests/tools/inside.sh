#!/usr/bin/env bash
# Looking inside from the tools: one frame of the golden run as each view
# (a golden hash each), the build-up of a frame ending in the frame itself,
# a pixel's history agreeing with the frame, and the options refused.
# usage: inside.sh QUORVEX_RECORD S3D QUORVEX_MAKEDATA DATA_DIR
set -uo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute record="$1" s3d="$2" makedata="$3" data="$4"

cp "$data/ball.s3d" "$work/SPHERE2.S3D"
cd "$work"
"$makedata" . || exit 1
frames=500
last_frame() { tail -c 64000 "$1" | sha256sum | cut -c1-16; }

"$record" --frames $frames --input "$data/input.txt" --raw lit.raw || fail "the plain recording"
lit=$(last_frame lit.raw)
[ "$lit" = "$(sed -n "${frames}p" "$data/frames.sha256" | cut -c1-16)" ] || fail "frame $frames is not the golden one"

# Frame 500 of the golden run as each view.
while read -r view hash; do
  "$record" --frames $frames --input "$data/input.txt" --view "$view" --raw "$view.raw" || { fail "--view $view"; continue; }
  [ "$(stat -c %s "$view.raw")" -eq $((frames * 64000)) ] || fail "--view $view: not one view a frame"
  got=$(last_frame "$view.raw")
  [ "$got" = "$hash" ] || fail "--view $view: frame $frames hashes to $got, not $hash"
done <<'HASHES'
depth 5c3265154f6de2eb
depth-high d3cc0bf5c512981e
depth-low b0ba85b36f8b38eb
overdraw dd9c5e419962bfc2
plates 4b0a51e3f0d77d09
fate c56ce69f7736f78e
wire cf83f190175eb912
HASHES

# The build-up: one picture every 100 plates of frame 500, the last the frame.
"$record" --frames $frames --input "$data/input.txt" --build-up 100 --raw built.raw || fail "--build-up"
[ "$(last_frame built.raw)" = "$lit" ] || fail "--build-up: the last picture is not the frame"
pictures=$(( $(stat -c %s built.raw) / 64000 ))
[ "$pictures" -gt 2 ] || fail "--build-up 100: only $pictures pictures"
[ "$(head -c 64000 built.raw | sha256sum)" != "$(tail -c 64000 built.raw | sha256sum)" ] ||
  fail "--build-up: the first picture is already the whole frame"

# Side by side: the lit frame and its view, twice as wide.
mkdir pair && "$record" --frames 3 --view depth --side-by-side --png pair || fail "--side-by-side"
size=$(python3 -c 'import struct, sys; print(*struct.unpack(">II", open(sys.argv[1], "rb").read()[16:24]))' pair/frame00002.png)
[ "$size" = "640 240" ] || fail "--side-by-side: a picture of $size, not 640 240"

# A pixel's history: the last plate that won gave the pixel its colour and
# depth, each plate met the depth the one that won before it left.
check_history() {  # JSON FILE, the pixel's colour in the frame (or ""), the plates drawn (or "")
  python3 - "$1" "$2" "${3:-}" <<'PY'
import json, sys
h = json.load(open(sys.argv[1]))
t = h["touches"]
assert len(t) >= 2, "at least two plates at the pixel"
stored = 65535
for touch in t:
    assert touch["met"] == stored, touch
    assert touch["won"] == (touch["met"] > touch["depth"]), touch
    if touch["won"]:
        stored, colour = touch["depth"], touch["colour"]
assert stored == h["depth"] and colour == h["colour"], (stored, colour, h)
if sys.argv[2]:
    assert h["colour"] == int(sys.argv[2]), (h["colour"], sys.argv[2])
fates = h["plates"]
assert fates["wrote"] >= 1 and fates["won-none"] >= 1, fates
if sys.argv[3]:
    assert sum(fates.values()) == int(sys.argv[3]), (fates, sys.argv[3])
PY
}
x=165 y=118
"$record" --frames $frames --input "$data/input.txt" --why $x,$y --json > why.json || fail "--why"
colour=$(tail -c 64000 lit.raw | od -An -tu1 -j $((y * 320 + x)) -N1 | tr -d ' ')
check_history why.json "$colour" || fail "--why $x,$y: the history does not make the frame's pixel"
"$record" --frames $frames --input "$data/input.txt" --why $x,$y > why.txt || fail "--why as text"
grep -q "^pixel ($x, $y) in frame $frames of the demo: colour $colour" why.txt || fail "--why text: $(head -1 why.txt)"

"$s3d" why SPHERE2.S3D 160 100 --angles 0.3 0.7 0.2 --position 160 100 100 --json > still.json || fail "s3d why"
check_history still.json "" 76 || fail "s3d why: the history does not add up"  # the ball's 76 plates
"$s3d" render SPHERE2.S3D -o depth.png --view depth || fail "s3d render --view"
[ -s depth.png ] || fail "s3d render --view wrote nothing"

# Refused: exit status 2, one line, nothing written.
refuse() {  # WHAT, then the command
  local what=$1
  shift
  "$@" > out.txt 2> err.txt
  local status=$?
  [ $status -eq 2 ] || fail "$what: exit status $status, not 2"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "$what: not one line: $(cat err.txt)"
}
refuse "an unknown view" "$record" --frames 5 --view nope --raw n.raw
refuse "--json alone" "$record" --frames 5 --json --raw n.raw
refuse "a pixel off the screen" "$record" --frames 5 --why 320,0
refuse "a pixel that is no pair" "$record" --frames 5 --why 10
refuse "--build-up with a view" "$record" --frames 5 --build-up 5 --view depth --raw n.raw
refuse "--build-up with no output" "$record" --frames 5 --build-up 5
refuse "--why with no frame" "$record" --frames 0 --why 1,1
refuse "--side-by-side without a view" "$record" --frames 5 --side-by-side --png .
refuse "--side-by-side in raw" "$record" --frames 5 --view depth --side-by-side --raw n.raw
refuse "s3d's unknown view" "$s3d" render SPHERE2.S3D -o n.png --view nope
refuse "s3d why off the screen" "$s3d" why SPHERE2.S3D 10 200
[ ! -e n.raw ] && [ ! -e n.png ] || fail "a refused run wrote its output"

[ $failures -eq 0 ] && echo "views, build-up and histories as expected"
exit $((failures > 0))
