#!/usr/bin/env bash
# cmake --install into a fresh prefix, the tree moved elsewhere, and the
# installed programs run from an unrelated folder: the data files are found
# beside them, $QUORVEX_DATA comes before them and the current folder before
# both, and without any of them the demo ends with its error.
# usage: install.sh CMAKE BUILD_DIR WITH_SDL(ON/OFF) [LIBDIR, default lib]
set -euo pipefail
source "$(dirname "$0")/../support/common.sh"
cmake=$1
absolute build="$2"
with_sdl=$3
libdir=${4:-lib}

"$cmake" --install "$build" --prefix "$work/prefix" > "$work/install.log"
# Everything, the library component with the demo's.
expected=(bin/quorvex-record bin/s3d share/quorvex/SPHERE2.S3D share/quorvex/basics.plt
          share/man/man1/quorvex-record.1 share/man/man1/s3d.1 include/quorvex/quorvex.h
          $libdir/cmake/quorvex/quorvexConfig.cmake $libdir/pkgconfig/quorvex.pc)
[ "$with_sdl" = ON ] && expected+=(bin/quorvex share/applications/quorvex.desktop share/man/man6/quorvex.6
  share/metainfo/org.quorvex.quorvex.metainfo.xml share/icons/hicolor/16x16/apps/quorvex.png
  share/icons/hicolor/256x256/apps/quorvex.png)
for f in "${expected[@]}"; do
  [ -f "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
cmp -s "$work/prefix/share/quorvex/SPHERE2.S3D" "$build/SPHERE2.S3D" || { echo "installed SPHERE2.S3D differs"; exit 1; }

# No path of the prefix is built in: the tree works wherever it is.
mv "$work/prefix" "$work/moved"
bin=$work/moved/bin
mkdir "$work/elsewhere" "$work/data"
cd "$work/elsewhere"

"$bin/quorvex-record" --frames 30 --raw installed.raw
QUORVEX_DATA=$build "$build/quorvex-record" --frames 30 --raw built.raw
cmp -s installed.raw built.raw || { echo "the installed demo draws other frames than the built one"; exit 1; }

# $QUORVEX_DATA before the installed folder, the current folder before both.
"$bin/s3d" sphere "$work/data/SPHERE2.S3D" --rings 4 --segments 6
QUORVEX_DATA=$work/data "$bin/quorvex-record" --frames 30 --raw from-data.raw
cmp -s from-data.raw installed.raw && { echo "QUORVEX_DATA was not looked in first"; exit 1; }
"$bin/s3d" sphere SPHERE2.S3D --rings 3 --segments 5
QUORVEX_DATA=$work/data "$bin/quorvex-record" --frames 30 --raw from-here.raw
cmp -s from-here.raw from-data.raw && { echo "the current folder was not looked in first"; exit 1; }
cmp -s from-here.raw installed.raw && { echo "the current folder was not looked in first"; exit 1; }
rm SPHERE2.S3D

# With the data folder gone: the documented error, one line, status non-zero.
mv "$work/moved/share/quorvex" "$work/gone"
status=0
"$bin/quorvex-record" --frames 30 --raw none.raw 2> none.err || status=$?
[ "$status" -ne 0 ] && grep -q "SPHERE2.S3D: cannot open file" none.err && [ ! -e none.raw ] ||
  { echo "without data files: status $status, $(cat none.err)"; exit 1; }
mv "$work/gone" "$work/moved/share/quorvex"

# The windowed demo itself, on SDL's invisible video driver, until SIGTERM
# ends it the normal way.
if [ "$with_sdl" = ON ]; then
  status=0
  SDL_VIDEODRIVER=dummy timeout --preserve-status -s TERM 2 "$bin/quorvex" 2> window.err || status=$?
  if grep -q "cannot open display" window.err; then
    echo "note: the windowed check is skipped, SDL has no dummy video driver here: $(cat window.err)"
  elif [ "$status" -ne 0 ] || [ -s window.err ]; then
    echo "installed quorvex: status $status, $(cat window.err)"
    exit 1
  fi
fi
echo "installed under a moved prefix, the data files found from $work/elsewhere"
