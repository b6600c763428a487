#!/usr/bin/env bash
# Runs cut short: each writer stopped by a signal at a random moment, by a
# full file system (full from the start, and filling midway), by a closed
# pipe, by the limits of ulimit (-f file size, -v memory, -u processes).
# Each must end at once with its status (128 + N for a signal, 1 for a
# failure, with one line on standard error), leave no temporary behind and
# leave the output that was there as it was. File systems are tmpfs mounts
# in the test's own folder (root only; skipped with a note otherwise). Run
# as the user the tests run as and, when that is root, once more as an
# unprivileged user.
# usage: run_limits.sh S3D QUORVEX_RECORD QUORVEX_MAKEDATA
set -uo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute self="$0" s3d="$1" record="$2" makedata="$3"
chmod 755 "$work"
as=$(id -un)
cases=0
notes=()

err=$work/stderr  # beside, not in, the case's folder, which may be full
fixtures=$work/fixtures
mkdir "$fixtures"
"$s3d" sphere "$fixtures/SPHERE2.S3D" && "$makedata" "$fixtures" || exit 1
chmod -R a+rX "$fixtures"

fail() {
  failures=$((failures + 1))
  echo "FAIL ($as) $name: $*"
  sed 's/^/  stderr: /' "$err" 2> /dev/null | head -5
}
# A folder for one case, holding the recorder's data files.
new_case() {
  name=$1
  cases=$((cases + 1))
  case_dir=$(mktemp -d "$2/case.XXXXXX")
  cp "$fixtures/SPHERE2.S3D" "$fixtures/basics.plt" "$case_dir/"
}
# mount_tmpfs DIR SIZE [OPTIONS]: true when a tmpfs was mounted at DIR.
mount_tmpfs() {
  mkdir -p "$1"
  [ "$(id -u)" -eq 0 ] || return 1
  mount -t tmpfs -o "size=$2${3:+,$3}" tmpfs "$1" 2> /dev/null || return 1
  mounts+=("$1")
}
leftovers() { [ -n "$(find "$case_dir" -name '.qv*')" ] && fail "a temporary was left behind: $(find "$case_dir" -name '.qv*' | head -2 | tr '\n' ' ')"; }
one_line() { [ "$(wc -l < "$err")" -eq 1 ] || fail "$(wc -l < "$err") lines on standard error, not 1"; }
has() { grep -qF -- "$1" "$err" || fail "no \"$1\" on standard error"; }
is_old() { [ "$(cat "$1" 2> /dev/null)" = old ] || fail "$(basename "$1") changed"; }

# Each format as the recorder writes it, OUT its output; and the file the
# run would replace (the first frame for --png).
formats=(
  "raw|--raw OUT|OUT"
  "gif|--gif OUT|OUT"
  "webp|--webp OUT|OUT"
  "png|--png OUT|OUT/frame00000.png"
)
# prepare FORMAT_ENTRY: sets command and old (the file that must stay).
prepare() {
  IFS='|' read -r format option kept <<< "$1"
  local out=$case_dir/out
  [ "$format" = png ] && mkdir "$out"
  command=${option/OUT/$out}
  old=${kept/OUT/$out}
  echo old > "$old"
}

# 1. Signals at a random moment of each format: the temporaries removed,
# the old output kept, the status of the signal. A run that ends before
# the signal comes does not count. On a tmpfs big enough for a second of
# --raw when one can be mounted; else on the disk, for fewer frames.
signals=$work/signals
frames=100000000
if ! mount_tmpfs "$signals" 2g; then
  frames=3000
  notes+=("signals: no tmpfs here; the recordings are cut to $frames frames on the disk")
fi
# signalled SIG DELAY PID: sends SIG to the run PID after DELAY seconds; a
# run it ended has the signal's status, the old output and nothing left
# behind (a run that ended first is noted).
signalled() {
  local sig=$1 pid=$3 status
  sleep "$2"
  kill -s "$sig" "$pid" 2> /dev/null
  wait "$pid"
  status=$?
  if [ "$status" -eq 0 ]; then
    notes+=("$name: the run ended before the signal")
  else
    [ "$status" -eq $((128 + $(kill -l "$sig"))) ] || fail "exit status $status, not $((128 + $(kill -l "$sig")))"
    is_old "$old"
  fi
  leftovers
  rm -rf "$case_dir"
}

for entry in "${formats[@]}"; do
  for sig in INT TERM HUP PIPE; do
    new_case "signal $sig, ${entry%%|*}" "$signals"
    prepare "$entry"
    (cd "$case_dir" && exec env --default-signal=INT,PIPE "$record" --frames $frames $command) \
      > /dev/null 2> "$err" &
    signalled "$sig" "0.$(printf %02d $((RANDOM % 30 + 10)))" $!
  done
done

# 1b. Every other signal whose default ends the process, one run each, the
# formats taken in turn: the temporaries removed, the old output kept, the
# status of the signal (no core file is made). Without the tmpfs, only
# the formats that write little, so that each run lasts.
others=(QUIT TRAP ABRT USR1 USR2 ALRM XCPU VTALRM PROF SYS IO PWR STKFLT RTMIN RTMIN+3 RTMAX)
rotation=("${formats[@]}")
[ "$frames" = 3000 ] && rotation=("${formats[@]:1}")
turn=0
for sig in "${others[@]}"; do
  kill -l "$sig" > /dev/null 2>&1 || { notes+=("SIG$sig: no such signal here"); continue; }
  entry=${rotation[$((turn++ % ${#rotation[@]}))]}
  new_case "signal $sig, ${entry%%|*}" "$signals"
  prepare "$entry"
  (cd "$case_dir" && ulimit -c 0 && exec "$record" --frames 2000000000 $command) > /dev/null 2> "$err" &
  signalled "$sig" "0.$(printf %02d $((RANDOM % 20 + 20)))" $!
done

# 2. ulimit -f: SIGXFSZ ends the run with one line, nothing left behind.
# --png and --gif pictures at scale 16 are over 8 KiB from the first frame;
# the WebP, written whole at the end, is at scale 2 after 50 frames.
for entry in "${formats[@]}"; do
  new_case "ulimit -f, ${entry%%|*}" "$work"
  prepare "$entry"
  case $format in raw) ;; webp) command="$command --scale 2" ;; *) command="$command --scale 16" ;; esac
  (cd "$case_dir" && ulimit -f 8 && exec "$record" --frames 50 $command) > /dev/null 2> "$err"
  status=$?
  [ "$status" -eq $((128 + 25)) ] || fail "exit status $status, not 153 (SIGXFSZ)"
  one_line
  has "file size limit exceeded"
  is_old "$old"
  leftovers
  rm -rf "$case_dir"
done
# To standard output (a file), what went out cannot be taken back: the
# line says how much.
new_case "ulimit -f, --raw to standard output" "$work"
(cd "$case_dir" && ulimit -f 100 && exec "$record" --frames 50 --raw - > out) 2> "$err"
status=$?
[ "$status" -eq 153 ] || fail "exit status $status, not 153"
one_line
has "$(stat -c %s "$case_dir/out") bytes had gone to standard output"
rm -rf "$case_dir"
new_case "ulimit -f, s3d render" "$work"
echo old > "$case_dir/out.png"
(cd "$case_dir" && ulimit -f 16 && exec "$s3d" render SPHERE2.S3D -o out.png --scale 16) 2> "$err"
status=$?
[ "$status" -eq 153 ] || fail "exit status $status, not 153"
is_old "$case_dir/out.png"
leftovers
rm -rf "$case_dir"

# 3. A closed pipe: SIGPIPE ends the run by the signal, or, where it is
# ignored, the broken pipe is a write error: status 1 and its line. Either
# way at once, not after the frames asked for. (A WebP is written whole at
# the end of its run: the full file system below has its write failing.)
for format in raw gif; do
  for pipe in default ignored; do
    new_case "closed pipe ($pipe SIGPIPE), $format" "$work"
    start=$SECONDS
    if [ "$pipe" = default ]; then
      (cd "$case_dir" && env --default-signal=PIPE timeout 60 "$record" --frames 2000000000 --$format - 2> "$err" | head -c 100 > /dev/null; exit "${PIPESTATUS[0]}")
      status=$?
      [ "$status" -eq 141 ] || fail "exit status $status, not 141 (SIGPIPE)"
    else
      (cd "$case_dir" && trap '' PIPE && timeout 60 "$record" --frames 2000000000 --$format - 2> "$err" | head -c 100 > /dev/null; exit "${PIPESTATUS[0]}")
      status=$?
      [ "$status" -eq 1 ] || fail "exit status $status, not 1"
      one_line
      has "cannot write file: Broken pipe"
    fi
    [ $((SECONDS - start)) -lt 30 ] || fail "took $((SECONDS - start)) s to stop"
    leftovers
    rm -rf "$case_dir"
  done
done

# 4. A full file system, from the start (a filler takes all but the old
# output) and midway (a 1 MiB tmpfs that a run fills): status 1 with the
# reason, at once, the old output kept.
full=$work/full
if mount_tmpfs "$full" 1m; then
  writers=(
    "${formats[@]}"
    "s3d render|$s3d render SPHERE2.S3D -o OUT --scale 16|OUT"
    "s3d to-obj|$s3d to-obj SPHERE2.S3D OUT|OUT"
    "s3d sphere|$s3d sphere OUT --rings 100 --segments 300|OUT"
  )
  for entry in "${writers[@]}"; do
    for when in start midway; do
      new_case "full file system at the $when, ${entry%%|*}" "$full"
      IFS='|' read -r format option kept <<< "$entry"
      case $format in
        raw | gif | png) prepare "$entry"; command="$record --frames 2000000000 $command" ;;
        # The WebP is written whole at the end: 800 frames are over 1 MiB,
        # and 10 fill no space already full.
        webp) prepare "$entry"; command="$record --frames $([ "$when" = start ] && echo 10 || echo 800) $command" ;;
        *) command=${option//OUT/$case_dir/out}; old=$case_dir/out; echo old > "$old" ;;
      esac
      if [ "$when" = start ]; then
        dd if=/dev/zero of="$case_dir/filler" bs=4k 2> /dev/null
      elif [ "${format%% *}" = s3d ]; then
        rm -rf "$case_dir"
        continue  # one small file: full at the start is the case
      fi
      start=$(date +%s%N)
      (cd "$case_dir" && timeout 60 $command) > /dev/null 2> "$err"
      status=$?
      took=$((($(date +%s%N) - start) / 1000000))
      [ "$status" -eq 1 ] || fail "exit status $status, not 1"
      one_line
      has "No space left on device"
      [ "$format" = webp ] || [ "$took" -lt 10000 ] || fail "took $took ms to stop"
      [ "$when:$format" = midway:raw ] && echo "note: a full file system midway through --raw is reported after $took ms"
      is_old "$old"
      leftovers
      rm -rf "$case_dir"
    done
  done
else
  notes+=("full file systems: no tmpfs can be mounted here (root only); skipped")
fi

# 5. Memory and threads: under ulimit -v (and -u, which binds only users
# other than root) every run either works, drawing what an unbound run
# draws, or fails with one line and status 1; it never aborts.
base=$work/base
mkdir "$base"
(cd "$fixtures" && "$record" --frames 40 --gif "$base/gif" && mkdir "$base/png" &&
  "$record" --frames 40 --png "$base/png" && "$record" --frames 40 --raw "$base/raw") ||
  fail "the unbound runs failed"
# A well-formed shape of 13 MB: 3 corners, 100 plates of 65535 corners each.
{
  printf '\003\000\144\000'
  head -c 36 /dev/zero
  printf '\000\377\377' > "$work/plate"
  printf '\001\000%.0s' $(seq 65535) >> "$work/plate"
  for _ in $(seq 100); do cat "$work/plate"; done
} > "$fixtures/big.s3d"
limits=("-v 40000" "-v 60000" "-v 120000")
# AddressSanitizer's shadow memory does not fit any of these.
[ -n "${QUORVEX_SANITIZED:-}" ] && limits=() && notes+=("ulimit -v: a sanitized build needs more address space; skipped")
[ "$(id -u)" -eq 0 ] && notes+=("ulimit -u: binds no root process; checked in the unprivileged pass") || limits+=("-u 1" "-u 2")
for limit in "${limits[@]}"; do
  # LeakSanitizer needs a thread of its own at exit, which -u forbids.
  run_env=()
  [ -n "${QUORVEX_SANITIZED:-}" ] && [ "${limit%% *}" = -u ] && run_env=(env "ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0")
  for format in raw gif png; do
    new_case "ulimit $limit, $format" "$work"
    out=$case_dir/out
    [ "$format" = png ] && mkdir "$out"
    (cd "$case_dir" && ulimit $limit && exec "${run_env[@]}" "$record" --frames 40 --$format "$out") > /dev/null 2> "$err"
    status=$?
    if [ "$status" -eq 0 ]; then
      diff -r "$base/$format" "$out" > /dev/null || fail "the output differs from the unbound run's"
    else
      [ "$status" -eq 1 ] || fail "exit status $status, not 0 or 1"
      one_line
    fi
    leftovers
    rm -rf "$case_dir"
  done
  for command in "info SPHERE2.S3D" "render SPHERE2.S3D -o out.png --scale 16" "info ../fixtures/big.s3d" \
                 "to-obj ../fixtures/big.s3d out.obj" "render ../fixtures/big.s3d -o out.png"; do
    new_case "ulimit $limit, s3d $command" "$work"
    (cd "$case_dir" && ulimit $limit && exec "${run_env[@]}" "$s3d" $command) > "$case_dir/stdout" 2> "$err"
    status=$?
    [ "$status" -le 1 ] || fail "exit status $status, not 0 or 1"
    [ "$status" -eq 0 ] || one_line
    # A well-formed file is never called malformed for want of memory:
    # info holds one plate at a time, and the others say memory ran out.
    ! grep -q 'well-formed   no' "$case_dir/stdout" || fail "a well-formed file described as not"
    [ "$status" -eq 0 ] || grep -q 'memory' "$err" || fail "failed, but not for memory"
    case $command in info*) [ "$status" -eq 0 ] || fail "info failed under $limit" ;; esac
    leftovers
    rm -rf "$case_dir"
  done
done

# 5b. Checks that grow with the file, not its square: 100 plates of 65535
# different corners each (13 MB) are described, drawn and converted in
# seconds (a check of each plate's corners against all the others took
# 25 s here).
python3 -c '
import struct, sys
plate = struct.pack("<BH", 0, 65535) + b"".join(struct.pack("<h", i % 32767) for i in range(65535))
sys.stdout.buffer.write(struct.pack("<hh", 32767, 100) + bytes(12 * 32767) + plate * 100)' > "$fixtures/wide.s3d"
for command in "info ../fixtures/wide.s3d" "render ../fixtures/wide.s3d -o out.png" "to-obj ../fixtures/wide.s3d out.obj"; do
  new_case "s3d $command, in little time" "$work"
  start=$SECONDS
  (cd "$case_dir" && exec timeout 60 "$s3d" $command) > /dev/null 2> "$err"
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status, not 0"
  [ $((SECONDS - start)) -lt 10 ] || fail "took $((SECONDS - start)) s"
  rm -rf "$case_dir"
done

# 6. The output's folder moved or removed while the run writes: the run
# fails saying so, at once for an output written as it goes, and leaves
# nothing behind in the folder wherever it went.
for entry in "${formats[@]}"; do
  for change in moved removed; do
    new_case "folder $change, ${entry%%|*}" "$signals"
    mkdir "$case_dir/into"
    IFS='|' read -r format option kept <<< "$entry"
    [ "$format" = png ] && mkdir "$case_dir/into/out"
    command=${option/OUT/into/out}
    # The WebP is written whole at the end: a short run, failing there.
    count=$([ "$format" = webp ] && echo 200 || echo 2000000000)
    (cd "$case_dir" && exec timeout 120 "$record" --frames $count $command) > /dev/null 2> "$err" &
    pid=$!
    sleep 0.3
    # Taken away at once (rm alone races the frames the run still makes),
    # then removed for good, again until nothing is left.
    if [ "$change" = moved ]; then
      mv "$case_dir/into" "$case_dir/away"
    else
      mv "$case_dir/into" "$case_dir/gone"
      for _ in $(seq 100); do rm -rf "$case_dir/gone" 2> /dev/null && break; sleep 0.1; done
    fi
    start=$SECONDS
    wait "$pid"
    status=$?
    [ "$status" -eq 1 ] || fail "exit status $status, not 1"
    one_line
    has "was moved or removed during the run"
    [ $((SECONDS - start)) -lt 30 ] || fail "took $((SECONDS - start)) s to stop"
    leftovers
    rm -rf "$case_dir"
  done
done

cd "$work"
for note in "${notes[@]}"; do echo "note ($as): $note"; done
# As root, the same once more as a user without root's rights.
again_as_nobody "$self" "$s3d" "$record" "$makedata"
if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed in $cases cases (as $as)"
  exit 1
fi
echo "all $cases cut-short runs ended at once, said why and left nothing behind (as $as)"
