#!/usr/bin/env bash
# s3d render --light: only the direction counts. Multiples of the default
# direction from far too short to nearly the largest float draw the default
# picture (the renderer's float arithmetic breaks far from the demo's
# length, so the light is drawn at that length), another direction likewise
# draws its own picture at any length, and a direction of no length is
# refused with one line and status 2, writing nothing.
# usage: light_directions.sh S3D
set -uo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute s3d="$1"
cd "$work"
"$s3d" sphere ball.s3d || exit 1
"$s3d" render ball.s3d -o default.png || exit 1
"$s3d" render ball.s3d -o other.png --light 1 2 3 || exit 1
cmp -s default.png other.png && { fail "the light's direction changes nothing"; exit 1; }

#     picture  direction
while read -r want dx dy dz; do
  rm -f out.png
  "$s3d" render ball.s3d -o out.png --light "$dx" "$dy" "$dz" 2> err
  status=$?
  case $want in
    refused)
      if [ "$status" -ne 2 ] || [ "$(wc -l < err)" -ne 1 ] || ! grep -q 'has no length' err || [ -e out.png ]; then
        fail "--light $dx $dy $dz: status $status, $(wc -l < err) lines, output $([ -e out.png ] && echo written || echo none), wanted a refusal"
      fi ;;
    *)
      if [ "$status" -ne 0 ] || ! cmp -s out.png "$want.png"; then
        fail "--light $dx $dy $dz: status $status, not the $want picture"
      fi ;;
  esac
done << 'TABLE'
default -10 -10 -2
default -1e-8 -1e-8 -2e-9
default -1e-30 -1e-30 -2e-31
default -1e-40 -1e-40 -2e-41
default -0.1 -0.1 -0.02
default -5 -5 -1
default -30 -30 -6
default -1e10 -1e10 -2e9
default -1e30 -1e30 -2e29
default -3e38 -3e38 -6e37
other   1 2 3
other   1e-9 2e-9 3e-9
other   1e9 2e9 3e9
other   1e37 2e37 3e37
refused 0 0 0
refused -0 0 -0
refused 0.0 0e5 -0e-5
TABLE
[ "$failures" -eq 0 ] && echo "light directions: every length draws its direction's picture; no length is refused"
exit "$failures"
