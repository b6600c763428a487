#!/usr/bin/env bash
# A recording's peak memory does not grow with its length: 20 000 raw
# frames into a FIFO that a reader drains take no more than 10 % over the
# peak of 1 000 frames, and every byte arrives. GIF frames are encoded as
# they come: 2 000 of them stay within the same margin of 100. PNG frames
# all wait, written, for the end of the run: 2 000 of them stay within
# 256 kB of 200 (no memory is kept for a frame; a few hundred bytes a frame
# would be 500 kB more). On one processor, with one encoder thread, so
# that the peak does not vary with the threads' timing (by up to a
# megabyte on many). A sanitized build's quarantine of freed blocks fills
# over the first frames: 1 MB there.
# usage: recording_memory.sh QUORVEX_RECORD DATA_FOLDER
set -uo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute record="$1" data="$2"
# AddressSanitizer holds freed blocks back in a quarantine of up to 256 MB,
# which would grow with the frames; a small one keeps its checks. Its fake
# stacks for use-after-return are made as frames first need them (about
# 2 MB more by 20 000 frames, then flat), so that check is off here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=4:detect_stack_use_after_return=0"
cd "$work"
cp "$data/SPHERE2.S3D" "$data/basics.plt" .

# peak FRAMES FORMAT: the recorder's peak resident memory in kB.
peak() {
  local frames=$1 format=$2
  [ "$format" = png ] || rm -f out
  if [ "$format" = raw ]; then
    mkfifo out
    timeout 300 sh -c 'wc -c < out > count' &
  fi
  local one=()
  [ "$format" = png ] && one=(taskset -c "$(python3 -c 'import os; print(min(os.sched_getaffinity(0)))')")
  /usr/bin/time -o time.txt -f %M "${one[@]}" "$record" --frames "$frames" "--$format" out || return 1
  if [ "$format" = raw ]; then
    wait %1
    [ "$(cat count)" -eq $((frames * 64000)) ] || { echo "FAIL: $(cat count) bytes of $frames raw frames" >&2; return 1; }
  fi
  tail -1 time.txt
}

for run in "raw 1000 20000 10%" "gif 100 2000 10%" "png 200 2000 256"; do
  read -r format short long margin <<< "$run"
  [ "$format" = png ] && rm -rf out && mkdir out
  small=$(peak "$short" "$format") && large=$(peak "$long" "$format") || { failures=$((failures + 1)); continue; }
  echo "--$format: peak $small kB at $short frames, $large kB at $long frames"
  [ "$margin" = 10% ] && margin=$((small / 10))
  [ "$format" = png ] && [ -n "${QUORVEX_SANITIZED:-}" ] && margin=1024
  if [ "$large" -gt $((small + margin)) ]; then
    fail "--$format peak memory grew by $((large - small)) kB with the frames, more than $margin kB"
  fi
done
[ "$failures" -eq 0 ] || exit 1
