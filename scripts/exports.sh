#!/usr/bin/env bash
# The names a shared libquorvex exports, one a line, demangled and sorted
# after two comment lines, each after nm's letter for its kind (T code, D B R
# data, V W u the compiler's own copies of the headers' inline members and
# of explicit instantiations): the listing cmake/quorvex.exports holds, which the
# installed-library test compares with the library it builds, so that a
# change to the exported names is seen and made on purpose. To take one,
# from a build configured with -DBUILD_SHARED_LIBS=ON:
#   scripts/exports.sh build/libquorvex.so.1 > cmake/quorvex.exports
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/exports.sh LIBQUORVEX.SO" >&2; exit 2; }
names=$(nm -D --defined-only -C "$1" | sed -E 's/^[0-9a-fA-F]+ ([A-Za-z]) /\1 /; s/@@?QUORVEX_1$//' |
        grep -vx 'A QUORVEX_1' | LC_ALL=C sort -k2 -u | LC_ALL=C sort -u)
echo "# The names libquorvex.so.1 exports (scripts/exports.sh makes this listing)."
echo "# Within 1.x names are added, never taken away."
echo "$names"
