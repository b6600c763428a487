#!/usr/bin/env bash
# The demo in a real window on a private Xvfb screen, driven with xdotool and
# seen through screenshots (ImageMagick's import).
# usage: window_test.sh CASE BUILD_DIR HELPER_DIR
#   picture     the window, its title and size; the picture equals a frame of
#               the headless run, letterboxed 4:3 after resizes and after
#               being hidden and shown again; a key ends it
#   buttons     six right clicks leave a black picture, a left click brings a
#               ball back, a quick click counts too
#   close       the window's close request, and the window destroyed from
#               outside, end the demo normally
#   signals     SIGTERM and SIGINT end the demo normally
#   sizes       the window size chosen for other screens and settings, and
#               the picture in it (a full screen that no window manager
#               makes leaves the window as it was, the picture whole in it)
#   recording   a screenshot of the window at 1 to 4 times 320x240, after a
#               second of frames drawn over the ones before, equals pixel
#               for pixel quorvex-record's picture of the same frame at the
#               same size
#   settings    a setting the demo cannot use gives one warning line and the
#               demo goes on
#   view        QUORVEX_VIEW=depth shows the depth view (greys only) in place
#               of the lit picture, and a key still ends the demo
#   no-display  without a display: non-zero exit and one line on stderr
# Exits 0 on success, 1 on failure, 77 (skipped) where Xvfb cannot run.
# With WINDOW_TEST_SHOTS=DIR the screenshots are kept there.
set -uo pipefail
case=$1
build=$(cd "$2" && pwd)
helpers=$(cd "$3" && pwd)
source "$(dirname "$0")/../../scripts/xvfb.sh"

work=$(mktemp -d)
demo=
cleanup() {
  if [ -n "$demo" ]; then kill -KILL "$demo" 2> /dev/null; wait "$demo" 2> /dev/null; fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL ($case): $*"; [ -s "$work/err" ] && sed 's/^/  demo stderr: /' "$work/err"; exit 1; }

need_tools() {
  local t
  for t in xdotool import convert xwininfo xdpyinfo; do
    command -v "$t" > /dev/null || fail "$t is not installed (scripts/setup.sh installs it)"
  done
}

screen() {
  stop_xvfb
  if ! start_xvfb "$1" "$work/xvfb.log"; then
    echo "SKIP: Xvfb cannot run here: $(head -3 "$work/xvfb.log" | tr '\n' ' ')"
    exit 77
  fi
}

# poll SECONDS COMMAND...: true as soon as COMMAND succeeds.
poll() {
  local until=$((SECONDS + $1)); shift
  while ! "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.05
  done
}

frames_logged() { grep -vc '^#' "$work/trace" 2> /dev/null || true; }
frames_reach() { [ "$(frames_logged)" -ge "$1" ]; }

# wait_frames N: until N more frames have begun; the first of them has then
# been drawn and presented, and read the input that came before.
wait_frames() {
  local target=$(($(frames_logged) + $1))
  poll 60 frames_reach "$target" || fail "no frames drawn for a minute"
}

found_window() {
  window=$(xdotool search --onlyvisible --name '^quorvex$' 2> /dev/null | head -1)
  [ -n "$window" ] || ! kill -0 "$demo" 2> /dev/null
}

# start_demo [VAR=VALUE...]: runs the demo in the build folder and waits
# until its window is up and has shown frames.
start_demo() {
  : > "$work/trace"
  (cd "$build" && exec env QUORVEX_TRACE="$work/trace" "$@" ./quorvex > "$work/out" 2> "$work/err") &
  demo=$!
  started=$(date +%s)
  window=
  poll 60 found_window || fail "no window titled quorvex shown within a minute"
  [ -n "$window" ] || { wait "$demo"; fail "the demo ended (status $?) without a window"; }
  xdotool windowfocus --sync "$window" || xdotool windowfocus "$window"
  wait_frames 3
}

# end_demo STATUS: the demo must end by itself within a minute with STATUS,
# having printed nothing, and take its window with it.
end_demo() {
  poll 60 eval '! kill -0 "$demo" 2> /dev/null' || fail "still running a minute after being asked to end"
  wait "$demo"
  local status=$?
  demo=
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
  [ ! -s "$work/out" ] || fail "wrote to standard output: $(head -c 200 "$work/out")"
  [ ! -s "$work/err" ] || fail "wrote to standard error"
  ! xwininfo -id "$window" > /dev/null 2>&1 || fail "window $window still exists after the demo ended"
  [ -z "$(xdotool search --name '^quorvex$' 2> /dev/null)" ] || fail "a quorvex window is still there"
}

shoot() {
  import -window "$window" "$work/$1.png" || fail "screenshot $1 failed"
  [ -z "${WINDOW_TEST_SHOTS:-}" ] || cp "$work/$1.png" "$WINDOW_TEST_SHOTS/$case-$1.png"
}
size_is() { [ "$(size_of)" = "$1" ]; }
size_of() { xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
max_level() { convert "$work/$1.png" -format '%[max]' info:; }
lit_pixels() { convert "$work/$1.png" -fill white +opaque black -colorspace gray -format '%[fx:round(mean*w*h)]' info:; }

# check_picture SHOT W H PICTURE_HEIGHT: the largest 320xPICTURE_HEIGHT-shaped
# area of the WxH window, centred, shows a frame of the headless run; the
# bars around it are black.
check_picture() {
  local shot=$1 w=$2 h=$3 ph=$4 pw x y
  read -r pw ph < <(awk -v w="$w" -v h="$h" -v ph="$ph" 'BEGIN {
    s = w / 320; if (h / ph < s) s = h / ph; printf "%d %d\n", int(320 * s), int(ph * s) }')
  x=$(((w - pw) / 2)); y=$(((h - ph) / 2))
  [ "$(size_of)" = "${w}x$h" ] || fail "window is $(size_of), expected ${w}x$h"
  [ "$(convert "$work/$shot.png" -fill black -draw "rectangle $x,$y $((x + pw - 1)),$((y + ph - 1))" \
      -format '%[max]' info:)" = 0 ] || fail "$shot: lit pixels outside the centred ${pw}x$ph picture"
  convert "$work/$shot.png" -crop "${pw}x$ph+$x+$y" +repage -sample '320x200!' -depth 8 "rgb:$work/$shot.rgb"
  pending_pictures+=("$shot")
}

# The headless run of the same demo, long enough to cover every frame the
# window can have shown so far; each pending screenshot must be one of them.
match_pictures() {
  local frames=$((($(date +%s) - started + 10) * 19)) shot
  mkdir -p "$work/rec"
  cp "$build/SPHERE2.S3D" "$build/basics.plt" "$work/rec/"
  (cd "$work/rec" && "$build/quorvex-record" --frames "$frames" --raw frames.raw) || fail "quorvex-record failed"
  for shot in "${pending_pictures[@]}"; do
    "$helpers/frame_match" "$work/$shot.rgb" "$work/rec/frames.raw" "$work/rec/basics.plt" > "$work/match" ||
      fail "$shot: $(cat "$work/match")"
    echo "$shot: shows $(cat "$work/match") of the headless run"
  done
}

pending_pictures=()
case $case in
picture)
  need_tools
  screen 1920x1080
  start_demo
  [ "$(size_of)" = 1280x960 ] || fail "window is $(size_of), expected 1280x960 (4 x 320x240 on 1920x1080)"
  shoot start
  [ "$(lit_pixels start)" -gt 2000 ] || fail "start: no balls to be seen ($(lit_pixels start) lit pixels)"
  check_picture start 1280 960 240
  # The window is resizable; the picture keeps its shape, letterboxed.
  for size in 1600x900 1000x1000 641x479; do
    xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}" || fail "cannot resize to $size"
    poll 30 size_is "$size" || fail "window is $(size_of) after resizing to $size"
    wait_frames 3
    shoot "resized-$size"
    check_picture "resized-$size" "${size%x*}" "${size#*x}" 240
  done
  # Hidden and shown again, the window has lost what it showed: it must be
  # drawn whole again, not only where the frame changes.
  xdotool windowunmap --sync "$window" && xdotool windowmap --sync "$window" || fail "cannot hide and show the window"
  xdotool windowfocus --sync "$window" || xdotool windowfocus "$window"
  wait_frames 3
  shoot remapped
  check_picture remapped 641 479 240
  match_pictures
  xdotool key space
  end_demo 0
  ;;
buttons)
  need_tools
  screen 1920x1080
  start_demo
  shoot six
  [ "$(lit_pixels six)" -gt 2000 ] || fail "no balls to be seen at start"
  for _ in 1 2 3 4 5 6; do
    xdotool mousedown 3; wait_frames 2
    xdotool mouseup 3; wait_frames 2
  done
  shoot none
  [ "$(max_level none)" = 0 ] || fail "after six right clicks the picture is not black ($(lit_pixels none) lit pixels)"
  xdotool mousedown 1; wait_frames 2
  xdotool mouseup 1; wait_frames 2
  shoot one
  [ "$(lit_pixels one)" -gt 100 ] || fail "a left click brought no ball back"
  # A click far shorter than a frame still counts.
  xdotool click 3; wait_frames 2
  shoot quick
  [ "$(max_level quick)" = 0 ] || fail "a quick right click was missed"
  xdotool key Escape
  end_demo 0
  ;;
close)
  need_tools
  [ -x "$helpers/close_request" ] || fail "close_request was not built (needs the X11 headers, libx11-dev)"
  screen 1920x1080
  # how, settings (a full screen that no window manager makes has SDL ask
  # the server more about the window)
  while read -r how settings; do
    [ "$settings" = - ] && settings=
    start_demo $settings
    case $how in
    request) "$helpers/close_request" "$window" || fail "could not ask the window to close" ;;
    destroy) xdotool windowclose "$window" || fail "could not destroy the window" ;;
    esac
    end_demo 0
    echo "close by $how with ${settings:-defaults}: ended normally"
  done <<'EOF'
request -
destroy -
request QUORVEX_FULLSCREEN=1
destroy QUORVEX_FULLSCREEN=1
EOF
  ;;
signals)
  need_tools
  screen 1920x1080
  for sig in TERM INT; do
    start_demo
    kill -s "$sig" "$demo"
    end_demo 0
  done
  ;;
sizes)
  need_tools
  # screen, settings (+ between two), expected window
  while read -r screen_size settings expected; do
    [ "$settings" = - ] && settings=
    settings=${settings//+/ }
    screen "$screen_size"
    start_demo $settings
    [ "$(size_of)" = "$expected" ] || fail "on $screen_size with ${settings:-defaults}: window $(size_of), expected $expected"
    shot=$screen_size-${settings:-defaults}; shot=${shot// /+}
    shoot "$shot"
    check_picture "$shot" "${expected%x*}" "${expected#*x}" \
      "$([ "$settings" = QUORVEX_ASPECT=off ] && echo 200 || echo 240)"
    match_pictures
    pending_pictures=()
    xdotool key space
    end_demo 0
  done <<'EOF'
1024x768 - 640x480
1280x1024 - 960x720
1920x1080 QUORVEX_SCALE=3 960x720
1920x1080 QUORVEX_ASPECT=off 1280x800
1280x1024 QUORVEX_FULLSCREEN=1 960x720
1280x1024 QUORVEX_FULLSCREEN=1+SDL_RENDER_DRIVER=opengl 960x720
EOF
  ;;
recording)
  need_tools
  screen 1920x1080
  for scale in 1 2 3 4; do
    start_demo QUORVEX_SCALE=$scale
    size=$((320 * scale))x$((240 * scale))
    [ "$(size_of)" = "$size" ] || fail "window is $(size_of), expected $size"
    wait_frames 18
    shoot "x$scale"
    check_picture "x$scale" "${size%x*}" "${size#*x}" 240
    match_pictures
    pending_pictures=()
    xdotool key space
    end_demo 0
    frame=$(awk '{print $2}' "$work/match")
    rm -rf "$work/rec/png" && mkdir -p "$work/rec/png"
    (cd "$work/rec" && "$build/quorvex-record" --frames $((frame + 1)) --png png --scale "$scale") ||
      fail "quorvex-record --png failed"
    picture=$(printf '%s/rec/png/frame%05d.png' "$work" "$frame")
    convert "$work/x$scale.png" -depth 8 "rgb:$work/shot.rgb" || fail "cannot read the screenshot"
    convert "$picture" -depth 8 "rgb:$work/picture.rgb" || fail "cannot read $picture"
    cmp -s "$work/shot.rgb" "$work/picture.rgb" ||
      fail "at $size the window and the recorded picture of frame $frame differ in" \
        "$(compare -metric AE "$work/x$scale.png" "$picture" null: 2>&1) pixels"
    echo "$size: the window shows recorded picture $frame exactly"
  done
  ;;
view)
  need_tools
  screen 1920x1080
  start_demo QUORVEX_VIEW=depth QUORVEX_SCALE=1
  wait_frames 18
  shoot depth
  [ "$(lit_pixels depth)" -gt 2000 ] || fail "depth: no balls to be seen ($(lit_pixels depth) lit pixels)"
  # Every pixel grey: red, green and blue the same.
  convert "$work/depth.png" -depth 8 "rgb:$work/depth.rgb" || fail "cannot read the screenshot"
  coloured=$(od -An -v -tu1 -w3 "$work/depth.rgb" | awk '$1 != $2 || $2 != $3 {n++} END {print n + 0}')
  [ "$coloured" -eq 0 ] || fail "depth: $coloured pixels are not grey"
  xdotool key space
  end_demo 0
  echo "QUORVEX_VIEW=depth: the depth view in greys, ended by a key"
  ;;
settings)
  need_tools
  # A setting the demo cannot use is named in one line on standard error and
  # the demo goes on: setting, expected window on 1920x1080, what the line says.
  screen 1920x1080
  while read -r setting expected says; do
    [ "$setting" = QUORVEX_DATA=file ] && setting="QUORVEX_DATA=$build/basics.plt"
    case $setting in
      QUORVEX_TRACE=unwritable) setting="QUORVEX_TRACE=$work/none/trace" ;;
      QUORVEX_TRACE=data-file) setting=QUORVEX_TRACE=SPHERE2.S3D; shape_sum=$(cksum < "$build/SPHERE2.S3D") ;;
    esac
    if [ "${setting%%=*}" = QUORVEX_TRACE ]; then
      # No frame log to wait on: a second of frames instead.
      (cd "$build" && exec env "$setting" ./quorvex > "$work/out" 2> "$work/err") &
      demo=$!
      poll 60 found_window && [ -n "$window" ] || fail "with $setting: no window"
      xdotool windowfocus --sync "$window" || xdotool windowfocus "$window"
      sleep 1
    else
      start_demo "$setting"
      shoot setting
      check_picture setting "${expected%x*}" "${expected#*x}" 240
      match_pictures
      pending_pictures=()
    fi
    [ "$(size_of)" = "$expected" ] || fail "with $setting: window $(size_of), expected $expected"
    xdotool key space
    poll 60 eval '! kill -0 "$demo" 2> /dev/null' || fail "with $setting: still running after a key"
    wait "$demo"; status=$?; demo=
    [ "$status" -eq 0 ] || fail "with $setting: exit status $status"
    [ "$(wc -l < "$work/err")" -eq 1 ] && grep -qF "quorvex: ${setting%%=*}=" "$work/err" &&
      grep -qF "$says" "$work/err" || fail "with $setting: expected one line saying '$says'"
    [ "$setting" != QUORVEX_TRACE=SPHERE2.S3D ] || [ "$(cksum < "$build/SPHERE2.S3D")" = "$shape_sum" ] ||
      fail "with $setting: the data file changed"
    echo "$setting: $(cat "$work/err")"
    : > "$work/err"
  done <<'EOF'
QUORVEX_SCALE=64 1280x960 larger than the 1920x1080 display; using 4
QUORVEX_SCALE=5 1280x960 larger than the 1920x1080 display; using 4
QUORVEX_SCALE=0 1280x960 not a whole number from 1 to 64
QUORVEX_SCALE=2x 1280x960 not a whole number from 1 to 64
QUORVEX_SCALE=99999999999999999999 1280x960 not a whole number from 1 to 64
QUORVEX_ASPECT=square 1280x960 neither on nor off
QUORVEX_FULLSCREEN=yes 1280x960 neither 1 nor 0
QUORVEX_DATA=file 1280x960 not a folder
QUORVEX_TRACE=unwritable 1280x960 no frame log
QUORVEX_TRACE=data-file 1280x960 is the data file SPHERE2.S3D, which the demo reads; no frame log
QUORVEX_TRACE=/dev/full 1280x960 cannot write file: No space left on device; the frame log stops
QUORVEX_VIEW=Depth 1280x960 is not a view (depth, depth-high
EOF
  # Both data files missing: one line each, as the README says, then status 3.
  mkdir "$work/empty"
  status=0
  (cd "$work/empty" && exec timeout 60 env -u QUORVEX_DATA "$build/quorvex" > "$work/out" 2> "$work/err") || status=$?
  [ "$status" -eq 3 ] || fail "without data files: exit status $status, expected 3"
  printf 'quorvex: basics.plt: cannot open file; every colour stays black\nquorvex: SPHERE2.S3D: cannot open file\n' |
    cmp -s - "$work/err" || fail "without data files: not the two documented lines"
  : > "$work/err"
  # Data files that are FIFOs no one writes to: refused at once, not waited on.
  mkdir "$work/fifos" && mkfifo "$work/fifos/SPHERE2.S3D" "$work/fifos/basics.plt"
  status=0
  (cd "$work/fifos" && exec timeout 60 env -u QUORVEX_DATA "$build/quorvex" > "$work/out" 2> "$work/err") || status=$?
  [ "$status" -eq 3 ] || fail "with FIFOs for data files: exit status $status, expected 3"
  for file in basics.plt SPHERE2.S3D; do
    grep -qF "quorvex: $file: is a FIFO, not a regular file" "$work/err" || fail "with FIFOs: no line refusing $file"
  done
  [ "$(wc -l < "$work/err")" -eq 2 ] || fail "with FIFOs for data files: not two lines"
  : > "$work/err"
  ;;
no-display)
  # No display named at all, and a display where no server listens.
  unused=
  for n in $(seq 199 -1 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { unused=":$n"; break; }
  done
  for display in "" "$unused"; do
    status=0
    (cd "$build" && exec timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
      ${display:+DISPLAY=$display} ./quorvex > "$work/out" 2> "$work/err") || status=$?
    what="with DISPLAY=${display:-(unset)}"
    [ "$status" -ne 0 ] || fail "$what: exit status 0"
    [ "$status" -ne 124 ] || fail "$what: still running after a minute"
    [ ! -s "$work/out" ] || fail "$what: wrote to standard output"
    [ "$(wc -l < "$work/err")" -eq 1 ] && [ "$(tail -c 1 "$work/err" | od -An -c | tr -d ' ')" = '\n' ] ||
      fail "$what: standard error is not one line: $(head -c 300 "$work/err")"
    echo "$what: status $status: $(cat "$work/err")"
  done
  ;;
*)
  echo "unknown case $case"; exit 2 ;;
esac
echo "PASS ($case)"
