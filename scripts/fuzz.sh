#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, every polygon found hidden held to the fill's
# own depth test; a build folder of its own) and runs each one,
# one after the other, for a bounded time, starting from the committed seeds
# in fuzz/corpus/<target>. Then replays every input it kept, each timed, and
# prints one line per target: executions, findings, inputs kept, slowest
# input. Exits non-zero on any finding (crash, sanitizer report, timeout,
# memory limit) and leaves the input that caused it in BUILD/artifacts/.
#
# usage: scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]
#   SECONDS_PER_TARGET  default 60
#   TARGET              shape palette polygon line plate (default: all)
#   FUZZ_BUILD          build folder (default build-fuzz)
#   FUZZ_RUNS           instead of a time, this many executions per target
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(shape palette polygon line plate)
build=${FUZZ_BUILD:-build-fuzz}

scripts/setup.sh || exit 2
mkdir -p "$build"
if ! CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON \
       -DQUORVEX_CHECK_CULLING=ON -DQUORVEX_WITH_SDL=OFF -DQUORVEX_TESTS=OFF > "$build/configure.log" 2>&1; then
  cat "$build/configure.log"; echo "fuzz: cannot configure the fuzz build"; exit 2
fi
cmake --build "$build" -j "$(nproc)" --target $(printf '%s_fuzz ' "${targets[@]}") > "$build/build.log" 2>&1 || {
  tail -40 "$build/build.log"; echo "fuzz: the fuzz targets do not build"; exit 2; }

# Longest input per target: enough for every seed (the ball is 2 kB) and for
# hundreds of plates or corners, short enough that an input that fills the
# screen many times over stays far below the one-second timeout.
max_len() {
  case $1 in
    shape) echo 2560 ;; polygon) echo 1536 ;; *) echo 4096 ;;
  esac
}

mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"
summary="$build/fuzz-summary.txt"
: > "$summary"
failed=0
for t in "${targets[@]}"; do
  bin="$build/fuzz/${t}_fuzz"
  work="$build/corpus/$t"
  log="$build/logs/$t.log"
  mkdir -p "$work"
  rm -f "$build/artifacts/$t-"*
  if [ -n "${FUZZ_RUNS:-}" ]; then budget=(-runs="$FUZZ_RUNS"); else budget=(-max_total_time="$seconds"); fi
  # -timeout=1 is libFuzzer's smallest; each input must take a few
  # milliseconds. Findings stop the run.
  "$bin" "${budget[@]}" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len="$(max_len "$t")" \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" "$work" "fuzz/corpus/$t" > "$log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  artifacts=$(find "$build/artifacts" -name "$t-*" | wc -l)
  kept=$(find "$work" -type f | wc -l)
  seeds=$(find "fuzz/corpus/$t" -type f | wc -l)
  # Every kept input and seed again, one at a time and timed.
  slowest=$(find "$work" "fuzz/corpus/$t" -type f -print0 |
            xargs -0 -n 500 "$bin" -timeout=1 -rss_limit_mb=2048 2>&1 |
            sed -n 's/^Executed \(.*\) in \([0-9]*\) ms$/\2 \1/p' | sort -n | tail -1)
  line="$t: ${execs:-?} executions in ${secs:-?} s, $artifacts findings (exit $rc), $kept inputs kept beside $seeds seeds, slowest input ${slowest%% *} ms"
  if [ "$rc" -ne 0 ] || [ "$artifacts" -ne 0 ]; then
    failed=1
    line="$line  FAILED"$'\n'$(grep -E "ERROR|runtime error|SUMMARY|Test unit written" "$log" | head -5 | sed 's/^/    /')
  fi
  echo "$line" | tee -a "$summary"
done
[ "$failed" -eq 0 ] || { echo "fuzz: findings above; logs in $build/logs, inputs in $build/artifacts"; exit 1; }
