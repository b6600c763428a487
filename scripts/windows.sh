#!/usr/bin/env bash
# Builds quorvex for 64-bit Windows with Debian's mingw-w64 (posix threads)
# and packs BUILD_DIR/quorvex-VERSION-windows-x86_64.zip: the demo, the
# recorder and s3d, the data files, a read-me and the licences of what is
# linked in. Everything is linked statically, so no DLL comes with them.
# SDL2, libpng and libwebp are built from Debian's own source packages (fetched by
# apt-get source through a list of this script's own, in BUILD_DIR/apt),
# zlib is Debian's mingw package; the built libraries are kept in
# BUILD_DIR/deps, so a rebuild only builds quorvex again.
# The data files are made by the Windows tools themselves, under wine.
# With --check it then runs under wine what a user there runs: the library's
# tests, the backends' shared parts, the demo's and its threads' tests, the
# tools' tests, the golden frames on four threads, the Windows side of the
# output rules and the window demo under Xvfb (tests/windows/); GoogleTest
# (Debian's sources, /usr/src/googletest) and giflib (Debian's source
# package, for the tools' tests) are built for it first.
# Installs what is missing first.
# usage: scripts/windows.sh [--check] [BUILD_DIR]   (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
build=$(realpath -m "${1:-build-windows}")
jobs=${JOBS:-4}
version=$(sed -n 's/^project(quorvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

packages=(cmake dpkg-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  libz-mingw-w64-dev wine wine64 python3)
[ "$check" -eq 1 ] && packages+=(googletest xvfb x11-utils xdotool imagemagick)
scripts/install-packages.sh "${packages[@]}"

mkdir -p "$build"
toolchain=$source/cmake/x86_64-w64-mingw32.cmake
deps=$build/deps
root=$deps/root
# wine keeps its own settings (a Windows folder tree) in the build folder.
# No Mono nor Gecko: nothing here needs them, and wine would ask for them.
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "=== wine: making its Windows folder in $WINEPREFIX"
  wineboot --init > "$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log"; exit 1; }
  wineserver --wait
fi

# apt-get with the source list of this script and lists of its own: the
# machine's sources are left as they are.
apt_dir=$build/apt
apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1)
[ "$(id -u)" -eq 0 ] && apt_options+=(-o APT::Sandbox::User=root)
fetch_source() {  # fetch_source PACKAGE: its unpacked folder in $deps/src
  local package=$1
  if [ ! -d "$apt_dir/lists" ]; then
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
      > "$apt_dir/sources.list"
    apt-get "${apt_options[@]}" update -q > "$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log"; exit 1; }
  fi
  mkdir -p "$deps/src"
  (cd "$deps/src" && apt-get "${apt_options[@]}" source -q "$package" > "$package.log" 2>&1) ||
    { cat "$deps/src/$package.log"; exit 1; }
}

# dep NAME SOURCE_PACKAGE CMAKE_OPTIONS...: configures, builds and installs
# one library into $root, unless done before.
dep() {
  local name=$1 package=$2
  shift 2
  [ -f "$deps/$name.done" ] && return 0
  echo "=== $name for Windows, from Debian's source package $package"
  fetch_source "$package"
  local folder
  folder=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -1)
  cmake -S "$folder" -B "$deps/$name-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$root" -DCMAKE_FIND_ROOT_PATH="$root" "$@" > "$deps/$name-configure.log" 2>&1 ||
    { tail -30 "$deps/$name-configure.log"; exit 1; }
  cmake --build "$deps/$name-build" -j "$jobs" > "$deps/$name-build.log" 2>&1 || { tail -30 "$deps/$name-build.log"; exit 1; }
  cmake --install "$deps/$name-build" > /dev/null
  touch "$deps/$name.done"
}

# SDL without the parts the demo does not use (sound, joysticks, haptics, sensors).
dep sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF \
  -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_CCACHE=OFF
dep png libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a
# libwebp with its mux (the recorder's animations) and demux (the tests'
# decoder) libraries, none of its programs.
dep webp libwebp -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
  -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
  -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON

if [ "$check" -eq 1 ]; then
  if [ ! -f "$deps/gtest.done" ]; then
    echo "=== GoogleTest for Windows, from /usr/src/googletest"
    cmake -S /usr/src/googletest -B "$deps/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$root" -Dgtest_disable_pthreads=OFF > "$deps/gtest-configure.log"
    cmake --build "$deps/gtest-build" -j "$jobs" > "$deps/gtest-build.log"
    cmake --install "$deps/gtest-build" > /dev/null
    touch "$deps/gtest.done"
  fi
  if [ ! -f "$deps/gif.done" ]; then
    # giflib is built by its own Makefile on Debian; its library is the few
    # files named there, compiled here straight away.
    echo "=== giflib for Windows, from Debian's source package giflib"
    fetch_source giflib
    folder=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "giflib-*" | head -1)
    mkdir -p "$deps/gif-build" "$root/include" "$root/lib"
    (cd "$deps/gif-build" &&
      x86_64-w64-mingw32-gcc-posix -O2 -c "$folder"/{dgif_lib,egif_lib,gifalloc,gif_err,gif_font,gif_hash,openbsd-reallocarray}.c &&
      rm -f libgif.a && x86_64-w64-mingw32-ar rcs libgif.a ./*.o)
    cp "$deps/gif-build/libgif.a" "$root/lib/" && cp "$folder/gif_lib.h" "$root/include/"
    touch "$deps/gif.done"
  fi
fi

echo "=== configure"
tests=OFF
[ "$check" -eq 1 ] && tests=ON
cmake -S "$source" -B "$build/quorvex" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_FIND_ROOT_PATH="$root" -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DQUORVEX_WERROR=ON -DQUORVEX_TESTS=$tests -DQUORVEX_BENCH=OFF -DQUORVEX_INSTALL=OFF \
  > "$build/configure.log" || { cat "$build/configure.log"; exit 1; }
grep -E "^-- Renderer" "$build/configure.log"

echo "=== build"
targets=(quorvex quorvex-record s3d quorvex_data)
[ "$check" -eq 1 ] && targets+=(library_tests platform_tests demo_tests split_tests tools_tests)
cmake --build "$build/quorvex" -j "$jobs" --target "${targets[@]}"

echo "=== the zip"
bin=$build/quorvex
name=quorvex-$version-windows-x86_64
stage=$build/zip/$name
rm -rf "$build/zip" && mkdir -p "$stage/licences"
cp "$bin/quorvex.exe" "$bin/quorvex-record.exe" "$bin/s3d.exe" "$bin/SPHERE2.S3D" "$bin/basics.plt" "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe
sed "s/@VERSION@/$version/" packaging/windows-readme.txt | sed 's/$/\r/' > "$stage/README.txt"
[ -f LICENSE ] && sed 's/$/\r/' LICENSE > "$stage/LICENSE.txt"
src_of() { find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1; }
cp "$(src_of libsdl2)/LICENSE.txt" "$stage/licences/SDL2.txt"
cp "$(src_of libpng1.6)/LICENSE" "$stage/licences/libpng.txt"
cp "$(src_of libwebp)/COPYING" "$stage/licences/libwebp.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/licences/zlib.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licences/mingw-w64.txt"
rm -f "$build/$name.zip"
(cd "$build/zip" && python3 -m zipfile -c "$build/$name.zip" "$name")
# None of the programs may need a DLL that Windows itself does not have.
system_dlls='kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|imm32|version|winmm|setupapi|msvcrt'
for exe in "$stage"/*.exe; do
  others=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' |
    grep -vxE "($system_dlls)\.dll|api-ms-win-.*" || true)
  [ -z "$others" ] || { echo "$(basename "$exe") needs DLLs the zip does not hold: $others"; exit 1; }
done
echo "$build/$name.zip ($(du -k "$build/$name.zip" | cut -f1) KiB)"

[ "$check" -eq 1 ] || exit 0
# Bounded, so that wine stuck in some way cannot hold CI for good.
timeout -k 10 900 tests/windows/under_wine.sh "$source" "$bin" ||
  { status=$?; [ "$status" -ne 124 ] || echo "the checks under wine took more than 15 minutes"; exit "$status"; }
