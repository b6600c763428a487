#!/usr/bin/env bash
# Every input against bytes that never end: a FIFO in a temporary folder
# fed by an endless writer (zeros, or "y" lines), or a link to /dev/zero,
# which is only ever read. Each tool must stop where its format's bound
# says, with the expected status and line, in little time and memory.
# usage: bounded_reads.sh S3D QUORVEX_RECORD QUORVEX_MAKEDATA
set -uo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute s3d="$1" record="$2" makedata="$3"
cd "$work"
"$s3d" sphere good.s3d && "$makedata" . || exit 1
mkdir rec
cp good.s3d rec/SPHERE2.S3D
ln -s /dev/zero rec-zero.s3d
mkdir rec-links
ln -s /dev/zero rec-links/SPHERE2.S3D
ln -s /dev/zero rec-links/basics.plt
mkdir rec-fifo
cp good.s3d rec-fifo/SPHERE2.S3D
ln -s ../IN rec-fifo/basics.plt
# Long lines in a regular file: 40 MB of an ignored statement, and of a face.
{ printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nvt '; head -c 40000000 /dev/zero | tr '\0' 1; printf '\nf 1 2 3\n'; } > long-vt.obj
{ printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3'; head -c 40000000 /dev/zero | tr '\0' ' '; printf '3\n'; } > long-f.obj
head -c 769 /dev/zero > long.plt

# Peak memory any case may take, in kB.
memory_bound=262144

failures=0
cases=0
# expect FEED STATUS TEXT FOLDER COMMAND...: FEED is "zero" or "yes" (a
# FIFO named IN, fed endlessly) or "-" (none); COMMAND runs in FOLDER.
expect() {
  local feed=$1 want=$2 text=$3 folder=$4
  shift 4
  cases=$((cases + 1))
  rm -f "$work/IN"
  if [ "$feed" != - ]; then
    mkfifo "$work/IN"
    case $feed in
      zero) timeout 60 sh -c 'cat /dev/zero > "$1"' _ "$work/IN" 2> /dev/null & ;;
      yes) timeout 60 sh -c 'yes > "$1"' _ "$work/IN" 2> /dev/null & ;;
    esac
  fi
  (cd "$work/$folder" && timeout 60 /usr/bin/time -o "$work/peak" -f %M "$@") > /dev/null 2> "$work/stderr"
  local status=$? why=""
  local peak
  peak=$(tail -1 "$work/peak")
  [ "$status" -eq "$want" ] || why="exit status $status, not $want"
  [ "$(wc -l < "$work/stderr")" -le 1 ] || why="$why; more than one line on standard error"
  [ -z "$text" ] || grep -qF -- "$text" "$work/stderr" || why="$why; no \"$text\" on standard error"
  [ "$peak" -le "$memory_bound" ] 2> /dev/null || why="$why; peak memory $peak kB"
  if [ -n "$why" ]; then
    failures=$((failures + 1))
    echo "FAIL $(basename "$1") ${*:2}: ${why#; }"
    sed 's/^/  stderr: /' "$work/stderr"
  fi
  rm -f "$work/IN"
}

# Shape files: read as far as the counts reach. Zeros are an empty shape
# followed by endless bytes; "y" lines count 2681 corners and plates, and
# the first plate's first index is out of range.
expect zero 1 "IN: byte 4: more than 65536 bytes after the last plate record" . "$s3d" info IN
expect - 1 "rec-zero.s3d: byte 4: more than 65536 bytes after the last plate record" . "$s3d" info rec-zero.s3d
expect yes 1 "IN: byte 32179: corner index 30986 out of range" . "$s3d" to-obj IN out.obj
expect zero 1 "IN: byte 4: more than 65536 bytes" . "$s3d" render IN -o out.png
# Palettes: 768 bytes; more are accepted and said so.
expect zero 0 "IN: longer than 768 bytes; the first 768 are the palette" . "$s3d" render good.s3d -o out.png --palette IN
expect - 0 "long.plt: longer than 768 bytes" . "$s3d" render good.s3d -o out.png --palette long.plt
# The demo's own data files as links to /dev/zero, or FIFOs fed without
# end: the demo reads its data files whole, so each is refused at once.
expect - 1 "SPHERE2.S3D: is a character device, not a regular file" rec-links "$record" --frames 3 --gif out.gif
expect zero 1 "basics.plt: is a FIFO, not a regular file" rec-fifo "$record" --frames 3 --gif out.gif
# Text: a bound on the file and on each statement.
expect zero 1 "IN: longer than 67108864 bytes" . "$s3d" from-obj IN out.s3d
expect yes 1 "IN: longer than 67108864 bytes" . "$s3d" from-obj IN out.s3d
expect - 0 "" . "$s3d" from-obj long-vt.obj out.s3d
expect - 1 "long-f.obj: line 4: statement longer than 4194304 bytes" . "$s3d" from-obj long-f.obj out.s3d
expect zero 1 "IN: longer than 67108864 bytes" rec "$record" --frames 3 --input ../IN --raw out.raw
expect yes 1 "IN: longer than 67108864 bytes" rec "$record" --frames 3 --input ../IN --raw out.raw

if [ "$failures" -ne 0 ]; then
  echo "$failures of $cases endless-input cases failed"
  exit 1
fi
echo "all $cases endless-input cases passed"
