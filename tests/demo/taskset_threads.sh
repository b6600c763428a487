#!/usr/bin/env bash
# The thread count under taskset: pinned to one processor the demo and the
# recorder take one thread, to two they take two, QUORVEX_THREADS still
# sets it; and a recording pinned to one processor has the same frames.
# usage: taskset_threads.sh THREAD_PROBE QUORVEX_RECORD DATA_FOLDER
set -euo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute probe="$1" record="$2" data="$3"
export QUORVEX_DATA=$data
unset QUORVEX_THREADS
cd "$work"
command -v taskset > /dev/null || { echo "no taskset here"; exit 77; }

# The processors this test may run on, one a line.
allowed=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; ++c) print c }')
first=$(echo "$allowed" | sed -n 1p)
second=$(echo "$allowed" | sed -n 2p)
expect() {  # expect WANT COMMAND...
  local want=$1 got
  shift
  got=$("$@")
  [ "$got" = "$want" ] || fail "$*: '$got', wanted '$want'"
}
expect "usable 1 default 1 recorder 1" taskset -c "$first" "$probe"
expect "usable 1 default 3 recorder 3" env QUORVEX_THREADS=3 taskset -c "$first" "$probe"
if [ -n "$second" ]; then
  expect "usable 2 default 2 recorder 2" taskset -c "$first,$second" "$probe"
fi

"$record" --frames 300 --raw free.raw
taskset -c "$first" "$record" --frames 300 --raw pinned.raw
cmp -s free.raw pinned.raw || fail "the pinned recording differs"
[ "$failures" -eq 0 ] && echo "thread counts under taskset: as expected"
exit "$failures"
