#!/usr/bin/env bash
# Measures how the real demo paces itself: runs build/quorvex in a window of
# the default size on a private Xvfb screen, brings in all 16 balls, then for
# SECONDS reports CPU time as a share of wall time and, from the demo's frame
# log (QUORVEX_TRACE), how late each frame starts after its tick and how the
# time splits between drawing, presenting and waiting, and how long our own
# share of presenting (making the window's pixels) takes.
# usage: scripts/measure_pacing.sh [BUILD_DIR [SECONDS]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-20}
source "$here/xvfb.sh"

work=$(mktemp -d)
demo=
cleanup() {
  [ -n "$demo" ] && kill "$demo" 2> /dev/null && wait "$demo" 2> /dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 1920x1080 "$work/xvfb.log" || { cat "$work/xvfb.log"; exit 1; }
cd "$build"
QUORVEX_TRACE="$work/trace" ./quorvex > "$work/out" 2> "$work/err" &
demo=$!
window=
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^quorvex$' | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no quorvex window shown"; cat "$work/err"; exit 1; }
xdotool windowfocus "$window"
# Lets two frames begin, so that one has read the input (a pause where the
# build keeps no frame log).
trace_lines() { if [ -e "$work/trace" ]; then wc -l < "$work/trace"; else echo 0; fi; }
two_frames() {
  local want=$(($(trace_lines) + 2)) i
  for i in $(seq 200); do
    [ "$(trace_lines)" -ge "$want" ] && return 0
    sleep 0.05
  done
  [ ! -s "$work/trace" ] || { echo "the demo stopped drawing"; exit 1; }
}
for _ in $(seq 10); do  # 6 balls at start; 10 presses make 16
  xdotool mousedown 1; two_frames
  xdotool mouseup 1; two_frames
done
sleep 1

# Clock ticks of user + system time of a process (fields 14 and 15 of its stat).
cpu_ticks() { awk '{sub(/.*\) /, ""); print $12 + $13}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
load0=$(cut -d' ' -f1-3 /proc/loadavg)
lines0=$(trace_lines)
# Nanoseconds the demo was ready to run but waited for a CPU, and the times it was scheduled.
run_waits() { awk '{print $2, $3}' "/proc/$1/schedstat" 2> /dev/null || echo "0 0"; }
demo0=$(cpu_ticks "$demo"); x0=$(cpu_ticks "$XVFB_PID"); read -r q0 s0 < <(run_waits "$demo"); t0=$(date +%s.%N)
sleep "$seconds"
demo1=$(cpu_ticks "$demo"); x1=$(cpu_ticks "$XVFB_PID"); read -r q1 s1 < <(run_waits "$demo"); t1=$(date +%s.%N)
lines1=$(trace_lines)
load1=$(cut -d' ' -f1-3 /proc/loadavg)

status=0
if kill -0 "$demo" 2> /dev/null; then
  xdotool key space
  wait "$demo" || status=$?
  demo=
else
  wait "$demo" || status=$?
  demo=
  echo "quorvex ended during the measurement, status $status:"; cat "$work/err"; exit 1
fi

echo "quorvex pacing, $seconds s with 16 balls, load average $load0 -> $load1"
[ -s "$work/trace" ] && head -1 "$work/trace" | sed 's/^# /  /'
awk -v d="$((demo1 - demo0))" -v x="$((x1 - x0))" -v queued="$((q1 - q0))" -v runs="$((s1 - s0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
  wall = t1 - t0
  printf "  CPU: quorvex %.2f %% of one core, Xvfb %.2f %% (over %.1f s)\n", 100 * d / hz / wall, 100 * x / hz / wall, wall
  if (runs > 0)
    printf "  waiting for a CPU while ready to run: %.1f ms in all, %.3f ms on average over %d runs\n",
           queued / 1e6, queued / 1e6 / runs, runs }'
[ -s "$work/trace" ] || { echo "  (no frame log: this build has no QUORVEX_TRACE)"; exit 0; }
sed -n "$((lines0 + 1)),${lines1}p" "$work/trace" | grep -v '^#' | sort -n -k2 | awk -v wall_s="$seconds" '
  { late[NR] = $2; n++
    draw += $3; dcpu += $4; pres += $5; pcpu += $6; wait += $7; wcpu += $8
    if ($2 > 2000) over++ }
  END {
    if (n == 0) { print "  no frames logged"; exit 1 }
    cpu = dcpu + pcpu + wcpu
    p99 = int(n * 0.99 + 0.5); if (p99 < 1) p99 = 1
    printf "  frames: %d (%.2f a second)\n", n, n / wall_s
    printf "  start after tick: median %.3f ms, 99th %.3f ms, max %.3f ms; %d of %d over 2 ms\n",
           late[int((n + 1) / 2)] / 1000, late[p99] / 1000,
           late[n] / 1000, over, n
    printf "  per frame, wall: drawing %.3f ms, presenting %.3f ms, waiting %.3f ms\n",
           draw / n / 1000, pres / n / 1000, wait / n / 1000
    printf "  per frame, CPU:  drawing %.3f ms, presenting %.3f ms, waiting %.3f ms\n",
           dcpu / n / 1000, pcpu / n / 1000, wcpu / n / 1000
    if (cpu > 0)
      printf "  CPU split: drawing %.0f %%, presenting %.0f %%, waiting %.0f %%\n",
             100 * dcpu / cpu, 100 * pcpu / cpu, 100 * wcpu / cpu
  }'
sed -n "$((lines0 + 1)),${lines1}p" "$work/trace" | grep -v '^#' | awk 'NF >= 9 {print $9}' | sort -n | awk '
  { own[NR] = $1; total += $1 }
  END {
    if (NR > 0)
      printf "  our share of presenting, wall: min %d us, median %d us, mean %.0f us\n",
             own[1], own[int((NR + 1) / 2)], total / NR }'
echo "  exit status $status"
