#!/usr/bin/env bash
# Bad input to every command-line tool: each case must end with a non-zero
# status and exactly one line on standard error that holds the expected text
# (the file, the byte or line at fault, what is wrong), and leave every file
# as it was: nothing created, changed or removed.
# Then the command-line rules all four tools share, as one table.
# usage: tool_errors.sh S3D QUORVEX_RECORD QUORVEX_MAKEDATA QUORVEX_SOAK
set -euo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute s3d="$1" record="$2" makedata="$3" soak="$4"
files=$work/files
mkdir "$files"
cd "$files"

# Fixtures.
"$s3d" sphere good.s3d
"$makedata" .
head -c 100 good.s3d > trunc.s3d
# One corner, one plate whose third index (byte 23) is 7.
printf '\001\000\001\000' > index.s3d
head -c 12 /dev/zero >> index.s3d
printf '\001\003\000\000\000\000\000\007\000' >> index.s3d
head -c 100 basics.plt > short.plt
# Three corners, the x of the second (byte 16) not a number, and a triangle.
printf '\003\000\001\000' > nan.s3d
head -c 12 /dev/zero >> nan.s3d
printf '\000\000\300\177' >> nan.s3d
head -c 20 /dev/zero >> nan.s3d
printf '\001\003\000\000\000\001\000\002\000' >> nan.s3d
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' > good.obj
printf 'v 0 0 0\nv 1 0 0\nf 1 2 5\n' > bad.obj
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -9223372036854775808\n' > far.obj
printf '0 0 0\n1 2\n' > bad-input.txt
mkdir folder
# Files without read permission (root reads them all the same, so only then).
readable_to_all=$([ "$(id -u)" -eq 0 ] && echo yes || echo no)
if [ "$readable_to_all" = no ]; then
  cp good.s3d locked.s3d
  printf '0 0 0\n' > locked.txt
  chmod 000 locked.s3d locked.txt
fi
for f in out.png out.s3d out.obj out.raw out.gif; do echo "old $f" > "$f"; done
# Folders for the recorder, which reads its data files from where it runs.
for d in rec-good rec-missing rec-trunc rec-index rec-nopal rec-shortpal; do mkdir "$d"; done
cp good.s3d rec-good/SPHERE2.S3D
cp basics.plt rec-good/
cp basics.plt rec-missing/
cp trunc.s3d rec-trunc/SPHERE2.S3D
cp basics.plt rec-trunc/
cp index.s3d rec-index/SPHERE2.S3D
cp basics.plt rec-index/
cp good.s3d rec-nopal/SPHERE2.S3D
cp good.s3d rec-shortpal/SPHERE2.S3D
cp short.plt rec-shortpal/basics.plt
for d in rec-*; do echo "old" > "$d/out.raw"; echo "old" > "$d/out.gif"; done

set +e  # from here on the cases' failures are counted, not fatal

snapshot() { (cd "$files" && find . -printf '%p %m %s %T@\n' | sort && find . -type f -readable -exec sha256sum {} + | sort); }

failures=0
cases=0
# expect FOLDER TEXT COMMAND...: run COMMAND in FOLDER (below the fixtures).
expect() {
  local folder=$1 text=$2
  shift 2
  cases=$((cases + 1))
  local before after status lines
  before=$(snapshot)
  (cd "$files/$folder" && "$@") > "$work/stdout" 2> "$work/stderr"
  status=$?
  last_status=$status
  after=$(snapshot)
  lines=$(wc -l < "$work/stderr")
  local why=""
  [ "$status" -ne 0 ] || why="exit status 0"
  [ "$lines" -eq 1 ] || why="$why; $lines lines on standard error"
  grep -qF -- "$text" "$work/stderr" || why="$why; no \"$text\" on standard error"
  [ "$before" = "$after" ] || why="$why; files changed: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | head -3 | tr '\n' ' ')"
  if [ -n "$why" ]; then
    failures=$((failures + 1))
    echo "FAIL ($folder) $(basename "$1") ${*:2}: ${why#; }"
    sed 's/^/  stderr: /' "$work/stderr"
  fi
}

# s3d: missing, truncated, out-of-range and unreadable inputs.
expect . "missing.s3d: cannot open file" "$s3d" info missing.s3d
expect . "trunc.s3d: byte 100: cut short" "$s3d" info trunc.s3d
expect . "index.s3d: byte 23: corner index 7 out of range" "$s3d" info index.s3d --json
expect . "folder: cannot read file" "$s3d" info folder
expect . "trunc.s3d: byte 100: cut short" "$s3d" render trunc.s3d -o out.png
expect . "nan.s3d: byte 16: corner 1: x is nan, not a finite number" "$s3d" info nan.s3d
expect . "nan.s3d: byte 16: corner 1: x is nan, not a finite number" "$s3d" to-obj nan.s3d out.obj
expect . "index.s3d: byte 23: corner index 7 out of range" "$s3d" render index.s3d -o out.png
expect . "missing.s3d: cannot open file" "$s3d" render missing.s3d -o out.png
expect . "short.plt: byte 100: " "$s3d" render good.s3d -o out.png --palette short.plt
expect . "missing.plt: cannot open file" "$s3d" render good.s3d -o out.png --palette missing.plt
expect . "no/out.png: cannot write file" "$s3d" render good.s3d -o no/out.png
expect . "bad.obj: line 3: vertex index 5 out of range" "$s3d" from-obj bad.obj out.s3d
expect . "far.obj: line 4: vertex index -9223372036854775808 out of range" "$s3d" from-obj far.obj out.s3d
expect . "missing.obj: cannot open file" "$s3d" from-obj missing.obj out.s3d
expect . "folder: cannot read file" "$s3d" from-obj folder out.s3d
expect . "no/out.s3d: cannot write file" "$s3d" from-obj good.obj no/out.s3d
expect . "index.s3d: byte 23: corner index 7 out of range" "$s3d" to-obj index.s3d out.obj
expect . "trunc.s3d: byte 100: cut short" "$s3d" to-obj trunc.s3d out.obj
expect . "no/out.obj: cannot write file" "$s3d" to-obj good.s3d no/out.obj
expect . "no/out.s3d: cannot write file" "$s3d" sphere no/out.s3d
# s3d: bad arguments.
expect . "no command given" "$s3d"
expect . "unknown command \"bogus\"" "$s3d" bogus good.s3d
expect . "expected 1 file, got 2" "$s3d" info good.s3d trunc.s3d
expect . "unknown option \"--bogus\"" "$s3d" info good.s3d --bogus
expect . "-o OUT.png is required" "$s3d" render good.s3d
expect . "--scale: \"0\" is out of range (a whole number from 1 to 16" "$s3d" render good.s3d -o out.png --scale 0
expect . "--angles needs 3 values" "$s3d" render good.s3d -o out.png --angles 1 2
expect . "--position: \"2000\"" "$s3d" render good.s3d -o out.png --position 1 2 2000
expect . "--light: \"east\" is not a finite number" "$s3d" render good.s3d -o out.png --light east 0 0
expect . "--light: the direction 0 -0 0 has no length" "$s3d" render good.s3d -o out.png --light 0 -0 0
expect . "-o given twice" "$s3d" render good.s3d -o out.png -o out.png
expect . "good.s3d: is the input file" "$s3d" render good.s3d -o good.s3d
expect . "expected 2 files, got 1" "$s3d" from-obj good.obj
expect . "--colour: \"256\"" "$s3d" from-obj good.obj out.s3d --colour 256
expect . "--scale: \"inf\" is not a finite number" "$s3d" from-obj good.obj out.s3d --scale inf
expect . "good.obj: is the input file" "$s3d" from-obj good.obj ./good.obj
expect . "good.s3d: is the input file" "$s3d" to-obj good.s3d good.s3d
expect . "--rings: \"1\"" "$s3d" sphere out.s3d --rings 1
expect . "--radius: \"0\" is not greater than 0" "$s3d" sphere out.s3d --radius 0
expect . "a shape file holds at most 32767 of each" "$s3d" sphere out.s3d --rings 200 --segments 200

# quorvex-record: its data files, its input script, its outputs.
expect rec-missing "SPHERE2.S3D: cannot open file" "$record" --frames 5 --raw out.raw
expect rec-trunc "SPHERE2.S3D: byte 100: " "$record" --frames 5 --raw out.raw
expect rec-index "SPHERE2.S3D: byte 23: corner index out of range" "$record" --frames 5 --gif out.gif
expect rec-nopal "basics.plt: cannot open file" "$record" --frames 5 --gif out.gif
expect rec-shortpal "basics.plt: byte 100: cut short" "$record" --frames 5 --png .
expect rec-good "missing.txt: cannot open file" "$record" --frames 5 --input missing.txt --raw out.raw
expect rec-good "../bad-input.txt: line 2: " "$record" --frames 5 --input ../bad-input.txt --raw out.raw
expect rec-good "../folder: cannot read file" "$record" --frames 5 --input ../folder --raw out.raw
expect rec-good "no: no such folder" "$record" --frames 5 --png no
expect rec-good "no/out.raw: cannot write file" "$record" --frames 5 --raw no/out.raw
for format in "--raw out.raw" "--gif out.gif" "--png ."; do
  expect rec-good "no frame recorded (--frames 0, or a key before the first frame): nothing is written" \
    "$record" --frames 0 $format
done
expect rec-good "--frames: \"x\" is not a whole number from 0 to 2147483647" "$record" --frames x --raw out.raw
expect rec-good "--frames N is required" "$record" --raw out.raw
expect rec-good "give exactly one of" "$record" --frames 5
expect rec-good "give exactly one of" "$record" --frames 5 --raw out.raw --gif out.gif
expect rec-good "--scale applies to --png, --gif and --webp, not to --raw" "$record" --frames 5 --raw out.raw --scale 2
expect rec-good "--scale: \"17\" is out of range (a whole number from 1 to 16" "$record" --frames 5 --gif out.gif --scale 17
expect rec-good "--input needs 1 value" "$record" --frames 5 --raw out.raw --input
expect rec-good "unknown option \"--bogus\"" "$record" --bogus

if [ "$readable_to_all" = no ]; then
  expect . "locked.s3d: cannot open file: Permission denied" "$s3d" info locked.s3d
  expect . "locked.s3d: cannot open file: Permission denied" "$s3d" to-obj locked.s3d out.obj
  expect rec-good "../locked.txt: cannot open file: Permission denied" "$record" --frames 5 --input ../locked.txt --raw out.raw
else
  echo "note: running as root, which reads any file; folders stand in for unreadable files"
fi

# quorvex-makedata.
expect . "expected 1 folder, got 0" "$makedata"
expect . "expected 1 folder, got 2" "$makedata" folder folder
expect . "no: no such folder" "$makedata" no

# The command-line rules, the same in every tool: options at most once,
# unknown ones refused, each value present, not empty, a whole number parsed
# to its last character and within its range; no stray words. A refusal is
# one line and exit status 2. Run in rec-good, where a valid line would work.
# rule TOOL TEXT ARGUMENTS...
rule() {
  local tool=$1 text=$2
  shift 2
  local -a run
  case $tool in
    s3d) run=("$s3d") ;;
    record) run=("$record") ;;
    makedata) run=("$makedata") ;;
    soak) run=("$soak") ;;
  esac
  expect rec-good "$text" "${run[@]}" "$@"
  if [ "$last_status" -ne 2 ]; then
    failures=$((failures + 1))
    echo "FAIL $tool $*: exit status $last_status, not 2"
  fi
}
#    tool     refusal                                                 arguments
rule s3d      'unknown option "--bogus"'                              render SPHERE2.S3D -o out.png --bogus
rule record   'unknown option "--bogus"'                              --frames 5 --raw out.raw --bogus
rule makedata 'unknown option "--bogus"'                              --bogus .
rule soak     'unknown option "--bogus"'                              --bogus
rule s3d      'unknown option "--frames=5"'                           sphere out.s3d --frames=5
rule record   'unknown option "--frames=5"'                           --frames=5 --raw out.raw
rule s3d      '--rings given twice'                                   sphere out.s3d --rings 3 --rings 4
rule s3d      '-o given twice'                                        render SPHERE2.S3D -o a.png -o b.png
rule record   '--frames given twice'                                  --frames 3 --frames 5 --raw out.raw
rule record   '--raw given twice'                                     --frames 3 --raw out.raw --raw out.raw
rule soak     '--frames given twice'                                  --frames 3 --frames 5
rule s3d      '--rings needs 1 value'                                 sphere out.s3d --rings
rule s3d      '--position needs 3 values'                             render SPHERE2.S3D -o out.png --position 1 2
rule record   '--frames needs 1 value'                                --raw out.raw --frames
rule soak     '--seed needs 1 value'                                  --seed
rule s3d      '--palette: empty value'                                render SPHERE2.S3D -o out.png --palette ''
rule record   '--raw: empty value'                                    --frames 5 --raw ''
rule s3d      'expected 1 file, got 2'                                sphere a.s3d b.s3d
rule s3d      'expected 2 files, got 3'                               to-obj SPHERE2.S3D a.obj b.obj
rule record   'unexpected argument "5"'                               --raw out.raw 5
rule soak     'unexpected argument "stray"'                           stray
rule makedata 'expected 1 folder, got 2'                              . .
rule s3d      '--rings: "3x" is not a whole number from 2 to 32767'   sphere out.s3d --rings 3x
rule s3d      '--rings: " 3" is not a whole number from 2 to 32767'   sphere out.s3d --rings ' 3'
rule s3d      '--rings: "+3" is not a whole number from 2 to 32767'   sphere out.s3d --rings +3
rule s3d      '--rings: "0x10" is not a whole number from 2 to 32767' sphere out.s3d --rings 0x10
rule s3d      '--rings: "1e3" is not a whole number from 2 to 32767'  sphere out.s3d --rings 1e3
rule s3d      '--segments: "2" is out of range (a whole number from 3 to 32767' sphere out.s3d --segments 2
rule s3d      '--segments: "32768" is out of range (a whole number from 3'      sphere out.s3d --segments 32768
rule s3d      '--colour: "-1" is out of range (a whole number from 0 to 255'    from-obj ../good.obj out.s3d --colour -1
rule s3d      '--position: "-32769" is out of range (a whole number'            render SPHERE2.S3D -o out.png --position -32769 0 0
rule s3d      '--position: "1025" is out of range (a whole number from 0 to 1024' render SPHERE2.S3D -o out.png --position 0 0 1025
rule s3d      '--shading-range: "257" is out of range (a whole number from 1'   render SPHERE2.S3D -o out.png --shading-range 257
rule s3d      '--radius: "2.5cm" is not a finite number'              sphere out.s3d --radius 2.5cm
rule s3d      '--radius: "nan" is not a finite number'                sphere out.s3d --radius nan
rule s3d      '--scale: "1e39" is out of range for a 32-bit float'                from-obj ../good.obj out.s3d --scale 1e39
rule s3d      '--angles: "0.5.5" is not a finite number'              render SPHERE2.S3D -o out.png --angles 0 0.5.5 0
rule s3d      '--angles: empty value'                                 render SPHERE2.S3D -o out.png --angles 0 '' 0
rule record   '--frames: "-1" is out of range (a whole number from 0 to 2147483647' --frames -1 --raw out.raw
rule record   '--frames: "2147483648" is out of range (a whole number'          --frames 2147483648 --raw out.raw
rule record   '--frames: "5x" is not a whole number'                  --frames 5x --raw out.raw
rule record   '--frames: "99999999999999999999" is out of range (a whole number' --frames 99999999999999999999 --raw out.raw
rule record   '--scale: "0" is out of range (a whole number from 1 to 16'       --frames 5 --gif out.gif --scale 0
rule soak     '--frames: "0" is out of range (a whole number from 1 to 10000000' --frames 0
rule soak     '--frames: "10000001" is out of range (a whole number'            --frames 10000001
rule soak     '--frames: "5x" is not a whole number'                  --frames 5x
rule soak     '--seed: "-1" is out of range (a whole number from 0 to 4294967295' --seed -1
rule soak     '--seed: "4294967296" is out of range (a whole number'            --seed 4294967296
rule soak     '--checkpoint: "0" is out of range (a whole number from 1 to 100' --frames 100 --checkpoint 0
rule soak     '--checkpoint: "101" is out of range (a whole number from 1 to 100' --frames 100 --checkpoint 101
rule soak     'the default --checkpoint 1000 lies beyond --frames 100' --frames 100
# Values are taken by count, so a negative number is a value, never an option.
rule s3d      '--position: "-40000" is out of range (a whole number'            render SPHERE2.S3D -o out.png --position -40000 -1 0

# --help and -h, wherever an option may stand: the usage on standard output,
# status 0, nothing on standard error, no file touched. A refusal met first wins.
help_case() {
  local name=$1
  shift
  cases=$((cases + 1))
  local before after status
  before=$(snapshot)
  (cd "$files/rec-good" && "$@") > "$work/stdout" 2> "$work/stderr"
  status=$?
  after=$(snapshot)
  if [ "$status" -ne 0 ] || [ -s "$work/stderr" ] || ! head -1 "$work/stdout" | grep -q "^usage: $name" ||
     [ "$before" != "$after" ]; then
    failures=$((failures + 1))
    echo "FAIL help: ${*:2}: status $status, stdout \"$(head -1 "$work/stdout")\", stderr \"$(head -1 "$work/stderr")\""
  fi
}
for h in --help -h; do
  help_case "s3d COMMAND" "$s3d" $h
  help_case "s3d render" "$s3d" render SPHERE2.S3D -o out.png --scale 2 $h
  help_case "s3d sphere" "$s3d" sphere $h
  help_case "quorvex-record" "$record" $h
  help_case "quorvex-record" "$record" --frames 5 --raw out.raw $h
  help_case "quorvex-makedata" "$makedata" $h
  help_case "quorvex-makedata" "$makedata" . $h
  help_case "quorvex-soak" "$soak" $h
  help_case "quorvex-soak" "$soak" --frames 5 $h
done
rule record   'unknown option "--bogus"'                              --bogus --help
rule soak     '--frames given twice'                                  --frames 1 --frames 2 --help

if [ "$failures" -ne 0 ]; then
  echo "$failures of $cases cases failed"
  exit 1
fi
echo "all $cases bad-input cases end with one line, a non-zero status and no file changed"
