# The set-up every shell test shares. Sourced right after the script's own
# `set` line:   source "$(dirname "$0")/../support/common.sh"
#   work          a fresh temporary folder; on exit it is removed and any
#                 background job still running is killed
#   QUORVEX_DATA  unset, so the data files are found only where the test puts them
#   failures      0; `fail TEXT` says "FAIL: TEXT" and counts one more
#   absolute NAME=PATH...  sets each NAME to PATH made absolute (the tests
#                 change folder, the paths they are given must still hold)
#   mounts        empty; a test that mounts a file system inside $work adds
#                 its mount point, which is unmounted on exit before $work goes

work=$(mktemp -d)
mounts=()
trap 'kill $(jobs -p) 2> /dev/null || true; for m in "${mounts[@]}"; do umount -l "$m" 2> /dev/null; done; rm -rf "$work"' EXIT
unset QUORVEX_DATA

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

absolute() {
  local pair path
  for pair; do
    path=$(realpath -- "${pair#*=}") || exit 2
    printf -v "${pair%%=*}" %s "$path"
  done
}

# again_as_nobody SCRIPT ARGS...: when root, runs the test SCRIPT once more
# as the unprivileged user nobody (from /, with QUORVEX_TEST_AS_NOBODY set
# so that the second run does not start a third); a failure there counts
# one more in `failures`. Says so when the system cannot switch users.
again_as_nobody() {
  [ "$(id -u)" -eq 0 ] && [ -z "${QUORVEX_TEST_AS_NOBODY:-}" ] && id nobody > /dev/null 2>&1 || return 0
  if setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups true 2> /dev/null; then
    (cd / && QUORVEX_TEST_AS_NOBODY=1 setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@") ||
      failures=$((failures + 1))
  else
    echo "note: cannot run as nobody here; the cases ran as root only"
  fi
}
