#!/usr/bin/env bash
# The golden frames: records the demo with the ball and input script of
# DATA_DIR and requires every frame to hash to its golden frame's value
# (frames.sha256, one line a frame).
# usage: golden_frames.sh QUORVEX_RECORD DATA_DIR
set -euo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute record="$1" data="$2"

cp "$data/ball.s3d" "$work/SPHERE2.S3D"
cd "$work"
frames=$(wc -l < "$data/frames.sha256")
"$record" --frames "$frames" --input "$data/input.txt" --raw frames.raw 2> record.err || {
  echo "quorvex-record failed:"; cat record.err; exit 1; }

size=$(stat -c %s frames.raw)
if [ "$size" -ne $((frames * 64000)) ]; then
  echo "expected $frames frames ($((frames * 64000)) bytes), got $size bytes"
  exit 1
fi
split -b 64000 -d -a 4 frames.raw frame.
sha256sum frame.* | awk '{print $1}' > ours.sha256
awk '{print $1}' "$data/frames.sha256" > golden.sha256
if ! cmp -s ours.sha256 golden.sha256; then
  diff <(nl -v0 ours.sha256) <(nl -v0 golden.sha256) | grep '^<' | head -5 | sed 's/^</frame differs:/'
  echo "$(diff ours.sha256 golden.sha256 | grep -c '^<') of $frames frames differ"
  exit 1
fi
echo "all $frames frames match"
