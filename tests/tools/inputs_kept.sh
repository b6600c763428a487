#!/usr/bin/env bash
# What a tool reads is never what it writes, and a failed --png run changes
# no frame. One table of outputs that are an input under another name (the
# same name, a symlink, a hard link, a frame name linked to it, standard
# output appended to it): each refused before anything is written, with
# status 2 and one line that names both. Then --png runs that fail at one
# frame (a frame linked into a folder that cannot be written, a frame name
# that is a folder): status 1, every old frame as it was, no temporary.
# Run as the user the tests run as and, when that is root, once more as an
# unprivileged user.
# usage: inputs_kept.sh S3D QUORVEX_RECORD QUORVEX_MAKEDATA
set -uo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute self="$0" s3d="$1" record="$2" makedata="$3"
chmod 755 "$work"
as=$(id -un)
cases=0
err=$work/stderr

fixtures=$work/fixtures
mkdir "$fixtures"
"$s3d" sphere "$fixtures/SPHERE2.S3D" && "$makedata" "$fixtures" || exit 1
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' > "$fixtures/good.obj"
printf '0 0 0\n0 0 0\n' > "$fixtures/in.txt"

fail() {
  failures=$((failures + 1))
  echo "FAIL ($as) $name: $*"
  sed 's/^/  stderr: /' "$err" | head -3
}
snapshot() { (cd "$case_dir" && find . -printf '%p %y %m %s\n' | sort && find . -type f -exec cksum {} + | sort); }

# A case's folder: the fixtures, other names for them, and a data folder.
new_case() {
  name=$1
  cases=$((cases + 1))
  case_dir=$(mktemp -d "$work/case.XXXXXX")
  cp "$fixtures"/* "$case_dir/"
  cd "$case_dir" || exit 1
  cp basics.plt pal.plt
  ln -s pal.plt link.plt
  ln SPHERE2.S3D hard.s3d
  ln -s good.obj link.obj
  ln -s in.txt link.txt
  mkdir data png png2 run
  cp SPHERE2.S3D basics.plt data/
  ln -s ../in.txt png/frame00000.png
  echo old > png2/frame00000.png
  ln -s ../SPHERE2.S3D png2/frame00001.png
}

# 1. Outputs that are inputs. Each row: the names the line must hold, then
# the command (run by bash in the case's folder).
clashes=(
  'pal.plt: is the input file pal.plt|s3d render SPHERE2.S3D -o pal.plt --palette pal.plt'
  'link.plt: is the input file pal.plt|s3d render SPHERE2.S3D -o link.plt --palette pal.plt'
  'hard.s3d: is the input file SPHERE2.S3D|s3d render SPHERE2.S3D -o hard.s3d'
  'hard.s3d: is the input file SPHERE2.S3D|s3d to-obj SPHERE2.S3D hard.s3d'
  'link.obj: is the input file good.obj|s3d from-obj good.obj link.obj'
  'standard output: is the input file SPHERE2.S3D|s3d info SPHERE2.S3D >> SPHERE2.S3D'
  'standard output: is the input file hard.s3d|s3d info --json hard.s3d >> SPHERE2.S3D'
  'link.txt: is the input file in.txt|quorvex-record --frames 3 --input in.txt --raw link.txt'
  'in.txt: is the input file in.txt|quorvex-record --frames 3 --input in.txt --gif in.txt'
  'SPHERE2.S3D: is the input file SPHERE2.S3D|quorvex-record --frames 3 --raw SPHERE2.S3D'
  'hard.s3d: is the input file SPHERE2.S3D|quorvex-record --frames 3 --gif hard.s3d'
  'basics.plt: is the input file basics.plt|quorvex-record --frames 3 --raw basics.plt'
  '../data/SPHERE2.S3D: is the input file ../data/SPHERE2.S3D|cd run && QUORVEX_DATA=../data quorvex-record --frames 3 --raw ../data/SPHERE2.S3D'
  'png/frame00000.png: is the input file in.txt|quorvex-record --frames 3 --input in.txt --png png'
  'png2/frame00001.png: is the input file SPHERE2.S3D|quorvex-record --frames 3 --png png2'
  'standard output: is the input file in.txt|quorvex-record --frames 3 --input in.txt --raw - >> in.txt'
)
for row in "${clashes[@]}"; do
  IFS='|' read -r text command <<< "$row"
  new_case "$command"
  before=$(snapshot)
  PATH=$(dirname "$s3d"):$(dirname "$record"):$PATH bash -c "$command" > /dev/null 2> "$err"
  status=$?
  [ "$status" -eq 2 ] || fail "exit status $status, not 2"
  [ "$(wc -l < "$err")" -eq 1 ] || fail "$(wc -l < "$err") lines on standard error, not 1"
  grep -qF -- "$text" "$err" || fail "no \"$text\" on standard error"
  [ "$before" = "$(snapshot)" ] || fail "files changed: $(diff <(echo "$before") <(snapshot) | grep '^[<>]' | head -3 | tr '\n' ' ')"
  cd "$work" && rm -rf "$case_dir"
done

# 2. A --png run that fails at one frame changes no frame. A folder the
# run cannot write: a read-only tmpfs as root, a folder without write
# permission otherwise.
locked=$work/locked
mkdir "$locked"
if [ "$(id -u)" -eq 0 ]; then
  if mount -t tmpfs -o size=64k,ro tmpfs "$locked" 2> /dev/null; then
    mounts+=("$locked")
  else
    locked=
    echo "note ($as): no read-only tmpfs can be mounted here; the locked-folder case is left to the unprivileged pass"
  fi
else
  chmod 555 "$locked"
fi
frame_cases=()
[ -n "$locked" ] && frame_cases+=("locked|frame00005.png: cannot write file")
frame_cases+=("folder|frame00003.png: cannot write file: Is a directory")
for row in "${frame_cases[@]}"; do
  IFS='|' read -r kind text <<< "$row"
  new_case "--png with one frame that cannot be written ($kind)"
  mkdir frames
  for n in 0 1 2 3 4 5 6 7; do echo "old $n" > "frames/frame0000$n.png"; done
  case $kind in
    locked) ln -sf "$locked/frame" frames/frame00005.png ;;
    folder) rm frames/frame00003.png && mkdir frames/frame00003.png ;;
  esac
  before=$(snapshot)
  "$record" --frames 8 --png frames > /dev/null 2> "$err"
  status=$?
  [ "$status" -eq 1 ] || fail "exit status $status, not 1"
  [ "$(wc -l < "$err")" -eq 1 ] || fail "$(wc -l < "$err") lines on standard error, not 1"
  grep -qF -- "$text" "$err" || fail "no \"$text\" on standard error"
  [ "$before" = "$(snapshot)" ] || fail "frames changed: $(diff <(echo "$before") <(snapshot) | grep '^[<>]' | head -3 | tr '\n' ' ')"
  cd "$work" && rm -rf "$case_dir"
done

cd "$work"
# As root, the same once more as a user without root's rights.
again_as_nobody "$self" "$s3d" "$record" "$makedata"
if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed in $cases cases (as $as)"
  exit 1
fi
echo "all $cases cases kept every input and old frame (as $as)"
