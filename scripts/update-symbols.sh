#!/usr/bin/env bash
# Writes debian/libquorvex1.symbols afresh from the shared library as this
# tree builds it (in BUILD, default build-symbols/: the library alone). A
# name the file already lists keeps the version it came with; a new one
# gets the version of debian/changelog; a name gone is dropped. The package
# build fails while the file and the library differ (debian/rules), so run
# this whenever the exported names change (cmake/quorvex.exports shows
# them), and look at the diff before committing it.
# usage: scripts/update-symbols.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh dpkg-dev cmake build-essential
build=${1:-build-symbols}
mkdir -p "$build"
log=$build/update-symbols.log
# The compiler flags of the package build (debian/rules): which inline
# functions the library emits, and so exports, follows the optimiser.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B "$build" -DBUILD_SHARED_LIBS=ON -DQUORVEX_TOOLS=OFF -DQUORVEX_WITH_SDL=OFF -DQUORVEX_TESTS=OFF \
  -DQUORVEX_BENCH=OFF -DQUORVEX_INSTALL=OFF -DCMAKE_BUILD_TYPE=None > "$log" 2>&1 ||
  { cat "$log" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)" >> "$log" 2>&1 || { tail -n 30 "$log" >&2; exit 1; }
library=$(find "$build" -maxdepth 1 -name 'libquorvex.so.1.*' -type f | head -n 1)
[ -n "$library" ] || { echo "update-symbols: no libquorvex.so.1.* in $build" >&2; exit 1; }
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
symbols=debian/libquorvex1.symbols
fresh=$(mktemp "$build/symbols.XXXXXX")
base=()
[ -f "$symbols" ] && base=(-I"$symbols")
dpkg-gensymbols -q -c0 -plibquorvex1 -v"$version" -e"$library" "${base[@]}" -O"$fresh"
# Names gone are listed as #MISSING# comments: within 1.x they are a fault
# the diff shows; the file itself keeps only what the library exports.
{
  head -n 1 "$fresh"
  echo "* Build-Depends-Package: libquorvex-dev"
  grep '^ [^#]' "$fresh"
} > "$symbols"
rm -f "$fresh"
echo "$symbols: $(grep -c '^ ' "$symbols") names from $library"
