#!/usr/bin/env bash
# The exit statuses every tool documents (0 done, 1 failed while running,
# 2 bad arguments) as one table over all three tools; standard output that
# cannot be written (a full device made here, a closed descriptor) is a
# failure, --help included; and the messages: each begins with its tool's
# name, is one line whatever the file names hold, says "is not a folder"
# and "out of range" where those are the faults.
# usage: tool_statuses.sh S3D QUORVEX_RECORD QUORVEX_MAKEDATA
set -uo pipefail
s3d=$(realpath "$1")
record=$(realpath "$2")
makedata=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset QUORVEX_DATA
err=$work/stderr
failures=0
cases=0
cd "$work" || exit 1
"$s3d" sphere SPHERE2.S3D && "$makedata" . || exit 1
printf '0 0 0\n' > in.txt
mkdir out-folder locked-fs no-shape
cp basics.plt no-shape/
touch plain-file
# Names with a newline in them: a cut-short shape, and no file at all.
export odd=odd$'\n'name.s3d none=no$'\n'input
head -c 100 SPHERE2.S3D > "$odd"
# A cut-short shape whose name would forge a line of the description, a
# well-formed one whose name is not UTF-8, words and values that hold a
# line end, and a script that holds a NUL.
export forged=forged$'\n''well-formed   yes' not_utf8=$'bad\xff\xfe\xc0\xafname.s3d'
export value=2$'\n'3 option=--x$'\n'y setting=2$'\n''quorvex: forged'
head -c 100 SPHERE2.S3D > "$forged"
cp SPHERE2.S3D "$not_utf8"
printf '0 0 0 x\0y\n' > nul.txt

fail() {
  failures=$((failures + 1))
  echo "FAIL $name: $*"
  sed 's/^/  stderr: /' "$err" | head -3
}
# check STATUS LINES TEXT: the last run's status, lines on standard error
# (- for any), and text on it (or "").
check() {
  [ "$status" -eq "$1" ] || fail "exit status $status, not $1"
  [ "$2" = - ] || [ "$(wc -l < "$err")" -eq "$2" ] || fail "$(wc -l < "$err") lines on standard error, not $2"
  [ -z "$3" ] || grep -qF -- "$3" "$err" || fail "no \"$3\" on standard error"
}

# 1. Statuses. Each row: status|text on standard error|command (in bash, with the tools on the PATH).
export PATH=$(dirname "$s3d"):$(dirname "$record"):$PATH
rows=(
  '0||s3d sphere made.s3d'
  '0||s3d info SPHERE2.S3D'
  '1|s3d info: missing.s3d: cannot open file|s3d info missing.s3d'
  '1|s3d render: no/out.png: cannot write file|s3d render SPHERE2.S3D -o no/out.png'
  '2|s3d render: -o OUT.png is required|s3d render SPHERE2.S3D'
  '2|s3d: unknown command|s3d bogus'
  '0||quorvex-record --frames 2 --raw made.raw'
  '1|quorvex-record: missing.txt: cannot open file|quorvex-record --frames 2 --input missing.txt --raw out.raw'
  '1|quorvex-record: no/out.raw: cannot write file|quorvex-record --frames 2 --raw no/out.raw'
  '1|quorvex-record: no: no such folder|quorvex-record --frames 2 --png no'
  '1|quorvex: SPHERE2.S3D: cannot open file|cd no-shape && quorvex-record --frames 2 --raw out.raw'
  '2|quorvex-record: --frames N is required|quorvex-record --raw out.raw'
  '2|quorvex-record: unknown option|quorvex-record --frames 2 --raw out.raw --bogus'
  '0||quorvex-makedata out-folder'
  '1|quorvex-makedata: no: no such folder|quorvex-makedata no'
  '2|quorvex-makedata: expected 1 folder, got 0|quorvex-makedata'
  '1|s3d info: -x.s3d: cannot open file|s3d info -- -x.s3d'
  '0||s3d info -- SPHERE2.S3D'
  '0||quorvex-makedata -- out-folder'
  '2|quorvex-record: unexpected argument "--raw"|quorvex-record --frames 2 -- --raw out.raw'
  '2|quorvex-record: --raw needs 1 value|quorvex-record --frames 2 --raw --'
  '2|s3d render: -o needs 1 value|s3d render SPHERE2.S3D -o --'
)
# A read-only file system, as root: a failure while running, status 1.
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=64k,ro tmpfs locked-fs 2> /dev/null; then
  trap 'umount -l "$work/locked-fs"; rm -rf "$work"' EXIT
  rows+=('1|quorvex-record: locked-fs/out.raw: cannot write file: Read-only file system|quorvex-record --frames 2 --raw locked-fs/out.raw'
         '1|s3d sphere: locked-fs/out.s3d: cannot write file: Read-only file system|s3d sphere locked-fs/out.s3d')
else
  echo "note: no read-only tmpfs here (root only); those cases skipped"
fi
for row in "${rows[@]}"; do
  IFS='|' read -r want text command <<< "$row"
  name=$command
  cases=$((cases + 1))
  bash -c "$command" > /dev/null 2> "$err"
  status=$?
  check "$want" "$([ "$want" -eq 0 ] && echo 0 || echo 1)" "$text"
done

# 2. Standard output that cannot be written: a full device (made here, as
# root) and a closed descriptor. Status 1, one line saying so.
writers=(
  "s3d --help" "s3d render --help" "s3d info SPHERE2.S3D" "s3d info --json SPHERE2.S3D"
  "quorvex-record --help" "quorvex-makedata --help" "quorvex-record --frames 2 --raw -"
  "s3d render SPHERE2.S3D -o -"
)
targets=(closed)
[ "$(id -u)" -eq 0 ] && mknod full-device c 1 7 2> /dev/null && targets+=(full) ||
  echo "note: no device can be made here; full standard output is left out"
for target in "${targets[@]}"; do
  for command in "${writers[@]}"; do
    name="$command, standard output $target"
    cases=$((cases + 1))
    case $target in
      closed) bash -c "$command" >&- 2> "$err" ;;
      full) bash -c "$command" > full-device 2> "$err" ;;
    esac
    status=$?
    case $target in closed) reason="Bad file descriptor" ;; full) reason="No space left on device" ;; esac
    check 1 1 "$reason"
    grep -q "^${command%% *}" "$err" || fail "the line does not begin with ${command%% *}"
  done
done
[ -c full-device ] && rm full-device

# 3. Messages: one line however the name is written, the tool's name
# first, the fault as it is.
messages=(
  '1|s3d info: odd\x0Aname.s3d: byte 100: cut short|s3d info "$odd"'
  '1|s3d to-obj: odd\x0Aname.s3d: byte 100: cut short|s3d to-obj "$odd" out.obj'
  '1|quorvex-record: no\x0Ainput: cannot open file|quorvex-record --frames 2 --input "$none" --raw out.raw'
  '1|s3d render: no\x0Ainput: cannot open file|s3d render SPHERE2.S3D -o out.png --palette "$none"'
  '1|quorvex-record: plain-file: is not a folder|quorvex-record --frames 2 --png plain-file'
  '1|quorvex-makedata: plain-file: is not a folder|quorvex-makedata plain-file'
  '2|quorvex-record: --frames: "1e400" is out of range|quorvex-record --frames 1e400 --raw out.raw'
  '2|s3d render: --scale: "1e400" is out of range|s3d render SPHERE2.S3D -o out.png --scale 1e400'
  '2|s3d sphere: --radius: "1e400" is out of range|s3d sphere out.s3d --radius 1e400'
  '2|s3d render: --angles: "-1e400" is out of range|s3d render SPHERE2.S3D -o out.png --angles 0 -1e400 0'
  '2|s3d sphere: --rings: "99999999999999999999" is out of range|s3d sphere out.s3d --rings 99999999999999999999'
  '2|s3d sphere: --rings: "2.5" is not a whole number|s3d sphere out.s3d --rings 2.5'
  '2|s3d render: --scale: "2\x0A3" is not a whole number|s3d render SPHERE2.S3D -o out.png --scale "$value"'
  '2|s3d info: unknown option "--x\x0Ay"|s3d info SPHERE2.S3D "$option"'
  '2|quorvex-record: unexpected argument "--x\x0Ay"|quorvex-record --frames 2 --raw out.raw -- "$option"'
  '1|quorvex-record: nul.txt: line 1: unexpected "x\x00y"|quorvex-record --frames 2 --input nul.txt --raw out.raw'
  '0|quorvex: QUORVEX_THREADS=2\x0Aquorvex: forged is not|QUORVEX_THREADS="$setting" quorvex-record --frames 2 --raw out.raw'
  '1|s3d info: forged\x0Awell-formed   yes: byte 100|s3d info "$forged"'
)
for row in "${messages[@]}"; do
  IFS='|' read -r want text command <<< "$row"
  name=$command
  cases=$((cases + 1))
  bash -c "$command" > /dev/null 2> "$err"
  status=$?
  check "$want" 1 "$text"
done

# 4. Standard output: a name cannot forge a line of the description, and
# --json is valid UTF-8 that gives the name back byte for byte (bytes that
# are not UTF-8 as \udcXX, Python's "surrogateescape").
name="s3d info, a name holding a line end"
cases=$((cases + 1))
s3d info "$forged" > description 2> "$err"
[ "$(grep -c '^well-formed' description)" -eq 1 ] && grep -q '^well-formed   no' description ||
  fail "the name forged a line: $(cat description)"
[ "$(wc -l < description)" -eq 3 ] || fail "$(wc -l < description) lines, not 3"
for file in "$not_utf8" "$forged"; do
  name="s3d info --json, the name $(printf %q "$file")"
  cases=$((cases + 1))
  s3d info --json "$file" > description.json 2> "$err"
  python3 -c '
import json, os, sys
text = open(sys.argv[1], "rb").read().decode("utf-8")  # strict: valid UTF-8 or an error
name = json.loads(text)["file"].encode("utf-8", "surrogateescape")
sys.exit(0 if name == os.fsencode(sys.argv[2]) else 1)' description.json "$file" ||
    fail "not valid UTF-8 JSON giving the name back: $(cat -v description.json)"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed in $cases cases"
  exit 1
fi
echo "all $cases statuses, standard outputs and messages as documented"
