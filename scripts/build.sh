#!/usr/bin/env bash
# The quiet build behind `make build`: configures BUILD (RelWithDebInfo) and
# builds it, the whole output kept in BUILD/build.log. Nothing to do prints
# nothing; work to do prints one line; a failure prints the log's tail and
# its path. With --configure-only it stops after configuring.
# usage: scripts/build.sh [--configure-only] BUILD [JOBS]
set -uo pipefail
configure_only=false
if [ "${1:-}" = --configure-only ]; then configure_only=true; shift; fi
[ $# -ge 1 ] || { echo "usage: scripts/build.sh [--configure-only] BUILD [JOBS]" >&2; exit 2; }
build=$1
jobs=${2:-$(nproc)}
source=$(dirname "$0")/..
log=$build/build.log
say="building quorvex in $build/ …"
# Run from make, the build's own make would take the outer one's flags and
# announce every folder it enters.
unset MAKEFLAGS MFLAGS MAKELEVEL

failed() {
  echo "$1; the last lines of $log:" >&2
  grep -v '^\[ *[0-9]*%\] Built target ' "$log" | tail -n 30 >&2
  echo "the whole log: $log" >&2
  exit 1
}

mkdir -p "$build"
said=false
if [ ! -f "$build/CMakeCache.txt" ] && ! $configure_only; then echo "$say"; said=true; fi
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$log" 2>&1 || failed "configuring failed"
$configure_only && exit 0

# Every line but "Built target" is work being done: the first one says so.
cmake --build "$build" -j "$jobs" 2>&1 | awk -v logfile="$log" -v say="$say" -v said="$said" '
  { print >> logfile; fflush(logfile) }
  said == "false" && !/^\[ *[0-9]+%\] Built target / { print say; fflush(); said = "true" }'
[ "${PIPESTATUS[0]}" -eq 0 ] || failed "the build failed"
warnings=$(grep -c ' warning: ' "$log")
[ "$warnings" -eq 0 ] || echo "$warnings warnings, see $log"
exit 0
