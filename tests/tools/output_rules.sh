#!/usr/bin/env bash
# What every tool does with the path it writes, one table of path kinds
# over every writing tool: a device or FIFO is written in place, a symlink
# is followed and stays a link, a regular file keeps its permission bits
# (0600 stays private) and, for root, its owner, names a writer might take
# for temporaries (NAME.tmp0 to NAME.tmp99) are no hindrance, a file the
# user may not write is refused (root may write it, as with cp), a folder
# is refused, a name of NAME_MAX bytes works, "-" is standard
# output, and no temporary is ever left behind. Devices and FIFOs are made
# in a temporary folder (devices only when root); nothing else is touched.
# Run as the user the tests run as and, when that is root, once more as an
# unprivileged user.
# The library's own whole-file writer (write_file_atomically, as
# draw_as_built writes its picture) follows the same rules.
# usage: output_rules.sh S3D QUORVEX_RECORD QUORVEX_MAKEDATA DRAW_AS_BUILT
set -uo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute self="$0" s3d="$1" record="$2" makedata="$3" as_built="$4"
chmod 755 "$work"

# The fixtures every tool reads, and the data files of the recorder.
fixtures=$work/fixtures
mkdir "$fixtures"
"$s3d" sphere "$fixtures/SPHERE2.S3D" && "$makedata" "$fixtures" || exit 1
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' > "$fixtures/good.obj"
chmod -R a+rX "$fixtures"

# Each writer: how it is run with OUT, and whether OUT is a name inside a
# folder it is given (then "-" and the long name do not apply).
writers=(
  "s3d sphere|file|$s3d sphere OUT"
  "s3d from-obj|file|$s3d from-obj $fixtures/good.obj OUT"
  "s3d to-obj|file|$s3d to-obj $fixtures/SPHERE2.S3D OUT"
  "s3d render|file|$s3d render $fixtures/SPHERE2.S3D -o OUT"
  "record --raw|file|$record --frames 3 --raw OUT"
  "record --gif|file|$record --frames 3 --gif OUT"
  "record --webp|file|$record --frames 3 --webp OUT"
  "record --png|folder frame00000.png|$record --frames 2 --png OUT"
  "makedata|folder basics.plt|$makedata OUT"
  "library writer|file|$as_built $fixtures/SPHERE2.S3D $fixtures/basics.plt OUT 0 0 0"
)
# Path kinds and what must hold after the run (checked by check_KIND).
kinds=(chr-full chr-null fifo symlink dangling read-only private owned taken-names folder long-name dash locked-folder)

failures=0
cases=0
fail() {
  failures=$((failures + 1))
  echo "FAIL ($as) $writer, $kind: $*"
  sed 's/^/  stderr: /' "$case_dir/stderr"
}

# make_KIND PATH: makes the path kind at PATH (inside the case folder).
make_chr-full() { mknod "$1" c 1 7; }
make_chr-null() { mknod "$1" c 1 3; }
make_fifo() {
  mkfifo "$1"
  # The reader counts what comes; it gives up if the tool never opens the FIFO.
  timeout 60 sh -c 'wc -c < "$1" > "$2"' _ "$1" "$case_dir/read" &
  reader=$!
}
make_symlink() { echo old > "$(dirname "$1")/target"; chmod 640 "$(dirname "$1")/target"; ln -s target "$1"; }
make_dangling() { ln -s target "$1"; }
make_read-only() { echo old > "$1"; chmod 444 "$1"; }
make_private() { echo old > "$1"; chmod 600 "$1"; }
make_owned() { echo old > "$1"; chown nobody "$1"; }
make_taken-names() { for n in $(seq 0 99); do echo taken > "$1.tmp$n"; done; }
make_folder() { mkdir "$1"; }
make_locked-folder() { echo old > "$1"; chmod 666 "$1"; chmod 555 "$(dirname "$1")"; }
make_long-name() { :; }
make_dash() { :; }

is_old() { echo old | cmp -s - "$1"; }
ok() { [ "$status" -eq 0 ] || fail "exit status $status"; }
refused() {
  [ "$status" -ne 0 ] || fail "exit status 0"
  [ "$(wc -l < "$case_dir/stderr")" -eq 1 ] || fail "not one line on standard error"
  grep -qF "cannot write file: $1" "$case_dir/stderr" || fail "no \"cannot write file: $1\""
}
check_chr-full() { refused "No space left on device"; [ -c "$path" ] || fail "no longer a device"; }
check_chr-null() { ok; [ "$(stat -c %t:%T "$path")" = 1:3 ] || fail "no longer the device"; }
check_fifo() {
  ok
  wait "$reader"
  [ -p "$path" ] || fail "no longer a FIFO"
  [ "$(cat "$case_dir/read" 2> /dev/null || echo 0)" -gt 0 ] || fail "the reader got nothing"
}
check_symlink() {
  ok
  [ "$(readlink "$path")" = target ] || fail "the link is gone"
  [ "$(stat -c %a "$(dirname "$path")/target")" = 640 ] || fail "the target's mode changed"
  ! is_old "$(dirname "$path")/target" || fail "the target was not written"
}
check_dangling() { ok; [ -L "$path" ] && [ -f "$(dirname "$path")/target" ] || fail "the link's target was not made"; }
check_read-only() {
  if [ "$(id -u)" -eq 0 ]; then
    ok
    ! is_old "$path" || fail "root did not write it"
  else
    refused "Permission denied"
    is_old "$path" || fail "the file changed"
  fi
  [ "$(stat -c %a "$path")" = 444 ] || fail "the mode changed"
}
check_private() { ok; ! is_old "$path" || fail "not written"; [ "$(stat -c %a "$path")" = 600 ] || fail "mode 600 became $(stat -c %a "$path")"; }
check_owned() { ok; ! is_old "$path" || fail "not written"; [ "$(stat -c %U "$path")" = nobody ] || fail "the owner became $(stat -c %U "$path")"; }
check_taken-names() { ok; [ -s "$path" ] || fail "nothing written"; [ "$(cat "$path.tmp99")" = taken ] || fail "a taken name changed"; }
check_folder() { refused "Is a directory"; [ -d "$path" ] || fail "no longer a folder"; }
check_locked-folder() {
  if [ "$(id -u)" -eq 0 ]; then
    ok
  else
    refused "Permission denied (its folder"
    is_old "$path" || fail "the file changed"
  fi
  chmod 755 "$(dirname "$path")"
}
check_long-name() { ok; [ -s "$path" ] || fail "nothing written"; }
check_dash() { ok; [ -s "$case_dir/stdout" ] || fail "nothing on standard output"; }

run_table() {
  as=$(id -un)
  for entry in "${writers[@]}"; do
    IFS='|' read -r writer place command <<< "$entry"
    for kind in "${kinds[@]}"; do
      case $kind in chr-* | owned) [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1 || continue ;; esac
      case "$place:$kind" in folder*:long-name | folder*:dash | folder*:taken-names) continue ;; esac
      cases=$((cases + 1))
      case_dir=$(mktemp -d "$PWD/case.XXXXXX")
      cp "$fixtures/SPHERE2.S3D" "$fixtures/basics.plt" "$case_dir/"
      case $kind in
        long-name) path=$case_dir/$(printf 'n%.0s' $(seq 251)).out ;;
        dash) path=- ;;
        locked-folder) mkdir "$case_dir/locked" && path=$case_dir/locked/out ;;
        *) path=$case_dir/out ;;
      esac
      out=$path
      if [ "${place%% *}" = folder ]; then
        out=$case_dir/dir
        mkdir "$out"
        path=$out/${place#folder }
      fi
      reader=
      [ "$kind" = dash ] || "make_$kind" "$path"
      (cd "$case_dir" && timeout 120 ${command/OUT/$out}) > "$case_dir/stdout" 2> "$case_dir/stderr"
      status=$?
      "check_$kind"
      if [ -n "$(find "$case_dir" -name '.qv*')" ]; then fail "a temporary was left behind"; fi
      [ -z "$reader" ] || kill "$reader" 2> /dev/null
      rm -rf "$case_dir"
    done
  done
}

# Names that stand for an open descriptor, naming a pipe, a socket or a
# terminal: written in place, as "-" is, by every writer of one file.
# Another user's file in a sticky folder (as /tmp is), which only its
# owner may replace: refused before any work (a long GIF fails at once),
# saying why. Root makes the folder and the file, nobody runs the writers.
sticky_folder() {
  [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1 &&
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups true 2> /dev/null || return 0
  as=nobody
  for entry in "${writers[@]}" "record --gif, long|file|$record --frames 20000 --gif OUT"; do
    IFS='|' read -r writer place command <<< "$entry"
    kind=sticky
    cases=$((cases + 1))
    case_dir=$(mktemp -d "$PWD/case.XXXXXX")
    cp "$fixtures/SPHERE2.S3D" "$fixtures/basics.plt" "$case_dir/"
    chmod 1777 "$case_dir"
    out=$case_dir/out path=$out
    if [ "${place%% *}" = folder ]; then
      out=$case_dir/dir
      mkdir "$out" && chmod 1777 "$out"
      path=$out/${place#folder }
    fi
    echo old > "$path" && chmod 666 "$path"
    start=$SECONDS
    (cd "$case_dir" && timeout 120 setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
      ${command/OUT/$out}) > /dev/null 2> "$case_dir/stderr"
    status=$?
    refused "Operation not permitted (another user's file in the sticky folder"
    is_old "$path" || fail "the file changed"
    [ $((SECONDS - start)) -lt 3 ] || fail "took $((SECONDS - start)) s to refuse"
    [ -z "$(find "$case_dir" -name '.qv*')" ] || fail "a temporary was left behind"
    rm -rf "$case_dir"
  done
}

stream_names() {
  as=$(id -un)
  for entry in "${writers[@]}"; do
    IFS='|' read -r writer place command <<< "$entry"
    [ "$place" = file ] || continue
    for kind in /dev/stdout /proc/self/fd/1 /dev/fd/1 socket terminal; do
      cases=$((cases + 1))
      case_dir=$(mktemp -d "$PWD/case.XXXXXX")
      cp "$fixtures/SPHERE2.S3D" "$fixtures/basics.plt" "$case_dir/"
      case $kind in
        socket | terminal)
          # Python hands the tool a socket or a terminal as descriptor N and
          # counts what comes through it.
          (cd "$case_dir" && timeout 120 python3 -c '
import os, pty, socket, subprocess, sys
kind, command = sys.argv[1], sys.argv[2:]
if kind == "socket":
    ours, theirs = socket.socketpair()
    mine, given = ours.fileno(), theirs.fileno()
else:
    mine, given = pty.openpty()
    import tty; tty.setraw(given)
command = [word.replace("/dev/fd/N", "/dev/fd/%d" % given) for word in command]
run = subprocess.Popen(command, pass_fds=[given], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=open("stderr", "w"))
os.close(given)
count = 0
while True:
    try:
        got = os.read(mine, 65536)
    except OSError:
        break
    if not got:
        break
    count += len(got)
sys.exit(run.wait() or (0 if count > 0 else 99))' "$kind" ${command/OUT//dev/fd/N})
          status=$?
          ;;
        *)
          (cd "$case_dir" && timeout 120 ${command/OUT/$kind} 2> stderr | wc -c > count)
          status=${PIPESTATUS[0]}
          [ "$(cat "$case_dir/count")" -gt 0 ] || fail "nothing came through the pipe"
          ;;
      esac
      ok
      [ -z "$(find "$case_dir" -name '.qv*')" ] || fail "a temporary was left behind"
      rm -rf "$case_dir"
    done
  done
}

cd "$work"
run_table
stream_names
sticky_folder
# As root, the same table once more as a user without root's rights.
again_as_nobody "$self" "$s3d" "$record" "$makedata" "$as_built"

if [ "$failures" -ne 0 ]; then
  echo "$failures of $cases output cases failed (as $(id -un))"
  exit 1
fi
echo "all $cases output cases passed (as $(id -un))"
