# Sourced by the window tests and scripts/measure_pacing.sh.
# start_xvfb SIZE LOG: starts a private Xvfb screen of SIZE (e.g. 1920x1080)
# on the first free display from :40 up, waits until it takes clients, and
# sets DISPLAY and XVFB_PID. Returns 1 when no Xvfb could be started.
# stop_xvfb: ends it again.

start_xvfb() {
  local size=$1 log=$2 n i
  command -v Xvfb > /dev/null || { echo "Xvfb is not installed" > "$log"; return 1; }
  for n in $(seq 40 139); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset > "$log" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 1 300); do
      kill -0 "$XVFB_PID" 2> /dev/null || break  # lost the display to someone else
      # Ready once it answers and the lock is ours (not another server's).
      if xdpyinfo -display ":$n" > /dev/null 2>&1 &&
         [ "$(tr -d ' \n' < "/tmp/.X$n-lock" 2> /dev/null)" = "$XVFB_PID" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$XVFB_PID" 2> /dev/null
    wait "$XVFB_PID" 2> /dev/null
  done
  XVFB_PID=
  return 1
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2> /dev/null
    wait "$XVFB_PID" 2> /dev/null
    XVFB_PID=
  fi
  return 0
}
