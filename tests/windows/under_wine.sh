#!/usr/bin/env bash
# The Windows build under wine, as a user there runs it (scripts/windows.sh
# --check calls it, with WINEPREFIX set):
#   the library's tests, the backends' shared parts, the demo's, its
#   threads' and the tools' tests; the golden frames on four threads; the
#   output rules as they stand on Windows (binary files, a file replaced
#   only once the new one is whole, the input refused as an output by any
#   spelling, names with \ and beyond ASCII, a read-only file refused,
#   Ctrl-C leaving no temporary and the old file as it was, --png all or
#   nothing, --webp, the data found beside the programs); and the window demo on a private Xvfb screen
#   (lit balls in its picture, a key ends it, so does Ctrl-C; the
#   screenshot is kept as BUILD_DIR/windows-demo.png).
# usage: under_wine.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/../support/common.sh"
source "$(dirname "$0")/../../scripts/xvfb.sh"
absolute src="$1" bin="$2"
trap 'kill $(jobs -p) 2> /dev/null; stop_xvfb; rm -rf "$work"' EXIT

# ended PID SECONDS: true once the background process PID has ended (and
# is reaped) within SECONDS; else it is killed and false. Its status is
# then in $ended_status.
ended() {
  local until=$((SECONDS + $2)) state
  while state=$(awk '{print $3}' "/proc/$1/stat" 2> /dev/null) && [ -n "$state" ] && [ "$state" != Z ]; do
    [ "$SECONDS" -lt "$until" ] || { kill -KILL "$1" 2> /dev/null; wait "$1" 2> /dev/null; return 1; }
    sleep 0.1
  done
  wait "$1"
  ended_status=$?
}

# Each program under wine. Its standard error says where it went wrong.
record() { wine "$bin/quorvex-record.exe" "$@"; }
s3d() { wine "$bin/s3d.exe" "$@"; }

echo "=== the tests under wine"
for t in library_tests platform_tests demo_tests split_tests tools_tests; do
  (cd "$bin/tests" && wine "./$t.exe" --gtest_brief=1) > "$work/$t.log" 2>&1 || {
    cat "$work/$t.log"; fail "$t"; }
  echo "$t: $(grep -E '^\[  PASSED  \]|tests? from .* ran' "$work/$t.log" | tail -2 | paste -sd' ')"
done

echo "=== the golden frames on four threads under wine"
wrapper=$work/quorvex-record-wine
printf '#!/bin/sh\nexec wine %s "$@"\n' "$bin/quorvex-record.exe" > "$wrapper"
chmod +x "$wrapper"
QUORVEX_THREADS=4 "$src/tests/demo/golden_frames.sh" "$wrapper" "$src/tests/demo/data" || fail "golden frames"

echo "=== the output rules on Windows"
mkdir -p "$work/rules/sub" && cd "$work/rules"
no_temporaries() { [ -z "$(find . -name '.qv*')" ] || fail "$1: a temporary is left: $(find . -name '.qv*' | head -3)"; }

# Binary both ways: the shape (bytes 0x0A and 0x1A among them) equals the
# demo's own, made the same way, and reads back well-formed; text is
# written with bare line ends.
s3d sphere ball.s3d 2> err || fail "s3d sphere: $(cat err)"
cmp -s ball.s3d "$bin/SPHERE2.S3D" || fail "s3d sphere wrote another file than the data file's"
s3d info ball.s3d > info.txt 2> err && grep -q "well-formed *yes" info.txt || fail "s3d info: $(cat info.txt err)"
s3d to-obj ball.s3d ball.obj 2> err || fail "s3d to-obj: $(cat err)"
! grep -q $'\r' ball.obj || fail "the OBJ text holds carriage returns"
! grep -q $'\r' info.txt || fail "standard output holds carriage returns"

# A file is replaced, and only by a whole new one.
s3d sphere ball.s3d --rings 6 2> err || fail "s3d sphere over an existing file: $(cat err)"
! cmp -s ball.s3d "$bin/SPHERE2.S3D" || fail "the existing file was not replaced"
no_temporaries "after replacing"

# Names: \ between folders, and beyond ASCII (UTF-8 on both sides).
s3d sphere 'sub\ball.s3d' 2> err && [ -f sub/ball.s3d ] || fail "a name with \\ : $(cat err)"
name='Kugel ä 球.s3d'
s3d sphere "$name" 2> err && [ -f "$name" ] || fail "a name beyond ASCII: $(cat err; ls)"
s3d info "$name" > info.txt 2> err && grep -q "well-formed *yes" info.txt || fail "s3d info on $name: $(cat err)"
s3d sphere 'Z:'"$(pwd | tr / '\\')"'\sub\abs.s3d' 2> err && [ -f sub/abs.s3d ] || fail "a drive path: $(cat err)"

# The input as the output, by any spelling: refused, the input untouched.
printf '0 0 0\n' > script.txt
cp script.txt script.before
for spelling in script.txt '.\script.txt' SCRIPT.TXT 'sub\..\script.txt' "Z:$(pwd | tr / '\\')\\script.txt"; do
  if record --frames 2 --input script.txt --raw "$spelling" 2> err; then
    fail "the input written as $spelling"
  else
    grep -q "is the input file" err || fail "input as output $spelling: $(cat err)"
  fi
done
cmp -s script.txt script.before || fail "the input was changed"

# A read-only file is refused and stays; a missing folder fails; nothing is left.
cp ball.s3d locked.s3d && chmod a-w locked.s3d
s3d sphere locked.s3d 2> err && fail "a read-only file was replaced"
grep -q "Permission denied" err || fail "read-only file: $(cat err)"
cmp -s locked.s3d ball.s3d || fail "the read-only file changed"
s3d sphere 'missing\x.s3d' 2> err && fail "wrote into a missing folder"
grep -q "No such file or directory" err || fail "missing folder: $(cat err)"
s3d info sub > info.txt 2> err
grep -q "Is a directory" info.txt err || fail "a folder as a shape: $(cat info.txt err)"
no_temporaries "after the refusals"

# Ctrl-C in the middle of a long recording over an existing file: the old
# file stays as it was, no temporary is left, the status is Ctrl-C's.
cp "$bin/SPHERE2.S3D" "$bin/basics.plt" .
printf 'old' > long.raw
wine "$bin/quorvex-record.exe" --frames 2000000 --raw long.raw 2> err &
recorder=$!
for _ in $(seq 1 600); do [ -n "$(find . -name '.qv*' -size +1M)" ] && break; sleep 0.05; done
[ -n "$(find . -name '.qv*')" ] || fail "no temporary seen while recording"
kill -INT "$recorder"
if ended "$recorder" 60; then
  [ "$ended_status" -eq 58 ] || fail "Ctrl-C: status $ended_status, expected 58 (STATUS_CONTROL_C_EXIT)"
else
  fail "Ctrl-C did not end the recording within a minute"
fi
[ "$(cat long.raw)" = old ] || fail "Ctrl-C: the old file changed"
no_temporaries "after Ctrl-C"

# --png into a folder of the run's own, renamed into place at the end; a
# run stopped by Ctrl-C leaves the frames there as they were, and nothing
# else; --webp is written whole.
mkdir -p frames && printf 'old' > frames/frame00000.png
record --frames 5 --png frames 2> err && [ "$(find frames -name 'frame0000?.png' | wc -l)" -eq 5 ] ||
  fail "--png: $(cat err)"
[ "$(head -c 4 frames/frame00004.png | od -An -c | tr -d ' ')" = "211PNG" ] || fail "--png wrote no PNG"
printf 'old' > frames/frame00000.png
wine "$bin/quorvex-record.exe" --frames 2000000 --png frames 2> err &
recorder=$!
for _ in $(seq 1 600); do [ -n "$(find frames -path '*/.qv*/frame*')" ] && break; sleep 0.05; done
kill -INT "$recorder"
ended "$recorder" 60 || fail "Ctrl-C did not end the --png recording within a minute"
[ "$(cat frames/frame00000.png)" = old ] || fail "--png stopped by Ctrl-C: a frame changed"
no_temporaries "after --png stopped by Ctrl-C"
record --frames 5 --webp anim.webp 2> err && [ "$(head -c 4 anim.webp)" = RIFF ] || fail "--webp: $(cat err)"

# The data files beside the programs are found from any folder.
mkdir -p elsewhere && cd elsewhere
record --frames 3 --raw three.raw 2> err && [ "$(stat -c %s three.raw)" -eq 192000 ] ||
  fail "the data beside the programs: $(cat err)"
cd "$work"

echo "=== the window demo under Xvfb"
# wine's desktop keeps the display it started with: let the one of the runs
# above, which had none, end first.
wineserver --wait
if ! start_xvfb 1920x1080 "$work/xvfb.log"; then
  fail "Xvfb cannot run: $(head -3 "$work/xvfb.log")"
else
  (cd "$bin" && exec wine ./quorvex.exe > "$work/demo.out" 2> "$work/demo.err") &
  demo=$!
  window=
  for _ in $(seq 1 600); do
    window=$(xdotool search --onlyvisible --name '^quorvex$' 2> /dev/null | head -1)
    [ -n "$window" ] || ! kill -0 "$demo" 2> /dev/null && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail "no window titled quorvex: $(cat "$work/demo.err")"
  else
    sleep 3  # the balls fall into sight
    size=$(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    echo "window $size"
    [ "$size" = 1280x960 ] || fail "window is $size, expected 1280x960 (four times 320x240 on 1920x1080)"
    import -window "$window" "$work/demo.png" && cp "$work/demo.png" "$bin/../windows-demo.png" ||
      fail "no screenshot"
    colours=$(convert "$work/demo.png" -format '%k' info:)
    lit=$(convert "$work/demo.png" -fill white +opaque black -colorspace gray -format '%[fx:round(mean*w*h)]' info:)
    echo "screenshot: $colours colours, $lit lit pixels"
    [ "$colours" -ge 16 ] && [ "$lit" -ge 20000 ] || fail "the picture shows no lit balls"
    xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
    xdotool key space
    if ended "$demo" 30; then
      [ "$ended_status" -eq 0 ] || fail "the demo ended with status $ended_status: $(cat "$work/demo.err")"
    else
      fail "the demo did not end on a key"
    fi
  fi
  # Ctrl-C (a console event under wine) is a close request: the demo ends
  # by itself, with status 0.
  (cd "$bin" && exec wine ./quorvex.exe > "$work/demo.out" 2> "$work/demo.err") &
  demo=$!
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --name '^quorvex$' > /dev/null 2>&1 || ! kill -0 "$demo" 2> /dev/null && break
    sleep 0.1
  done
  sleep 1
  kill -INT "$demo"
  if ended "$demo" 30; then
    [ "$ended_status" -eq 0 ] || fail "the demo ended on Ctrl-C with status $ended_status: $(cat "$work/demo.err")"
  else
    fail "the demo did not end on Ctrl-C"
  fi
  stop_xvfb
fi

[ "$failures" -eq 0 ] && echo "all checks under wine passed" || echo "$failures checks under wine FAILED"
[ "$failures" -eq 0 ]
