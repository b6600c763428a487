#!/usr/bin/env bash
# The Debian symbols file names exactly the library's exported names, as
# cmake/quorvex.exports lists them: a change to the exports that leaves
# debian/libquorvex1.symbols behind fails here, not first in the package
# build. scripts/update-symbols.sh refreshes the file.
# usage: symbols_file.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute source="$1"
grep '^ ' "$source/debian/libquorvex1.symbols" | awk '{print $1}' | sed 's/@QUORVEX_1$//' | grep -vx 'QUORVEX_1' |
  c++filt | LC_ALL=C sort -u > "$work/symbols"
grep -v '^#' "$source/cmake/quorvex.exports" | sed 's/^[A-Za-z] //' | LC_ALL=C sort -u > "$work/exports"
if ! diff "$work/exports" "$work/symbols" > "$work/diff"; then
  echo "debian/libquorvex1.symbols and cmake/quorvex.exports differ (< exports only, > symbols only):"
  grep '^[<>]' "$work/diff" | head -20
  echo "refresh it: scripts/update-symbols.sh"
  exit 1
fi
echo "the symbols file names the $(wc -l < "$work/exports") exported names"
