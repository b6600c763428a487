#!/usr/bin/env bash
# Builds quorvex for 64-bit ARM (aarch64) with Debian's cross compiler and
# runs what a user there runs under qemu-user: the library's tests, the
# backends' shared parts, the demo's and its threads' tests and the golden
# frames, drawn by the plain renderer (the fast one needs SSE2), so that the
# paths an x86 build leaves out (no SSE2, no stream stores) are compiled
# and checked.
# Installs what is missing first: the cross compiler and C library, qemu,
# and the arm64 builds of the libraries the tools and tests link (libpng,
# zlib, giflib, libwebp), for which dpkg learns the arm64 architecture.
# GoogleTest is built from Debian's sources (/usr/src/googletest).
# usage: scripts/cross.sh [BUILD_DIR]   (default build-aarch64)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$(realpath -m "${1:-build-aarch64}")
jobs=${JOBS:-4}
sysroot=/usr/aarch64-linux-gnu
arch_libs=/usr/lib/aarch64-linux-gnu

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "dpkg: adding the arm64 architecture (for the arm64 libpng, zlib, giflib and libwebp)"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" dpkg --add-architecture arm64
  "${as_root[@]}" apt-get update -q
fi
scripts/install-packages.sh cmake googletest g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user \
  libpng-dev:arm64 zlib1g-dev:arm64 libgif-dev:arm64 libwebp-dev:arm64

# The arm64 libraries' headers are the same files as the build machine's
# (/usr/include); only these few are put on the cross compiler's path, never
# all of /usr/include, whose C library is the build machine's.
mkdir -p "$build/deps/include"
for header in libpng16/png.h libpng16/pngconf.h libpng16/pnglibconf.h zlib.h zconf.h gif_lib.h; do
  ln -sf "/usr/include/$header" "$build/deps/include/$(basename "$header")"
done
ln -sfn /usr/include/webp "$build/deps/include/webp"

toolchain=$source/cmake/aarch64-linux-gnu.cmake
if [ ! -f "$build/gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "=== GoogleTest for aarch64, from /usr/src/googletest"
  cmake -S /usr/src/googletest -B "$build/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$build/gtest" > "$build/gtest-configure.log"
  cmake --build "$build/gtest-build" -j "$jobs" > "$build/gtest-build.log"
  cmake --install "$build/gtest-build" > /dev/null
fi

echo "=== configure"
# The programs are linked statically: under Debian 12's qemu-user a
# dynamically linked aarch64 program hangs in pthread_create, and the demo
# draws on threads. GCC's note that pairs of doubles are passed as GCC 10
# changed it to concerns only code built by older compilers: left out.
cmake -S "$source" -B "$build/quorvex" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_EXE_LINKER_FLAGS=-static -DCMAKE_CXX_FLAGS=-Wno-psabi \
  -DQUORVEX_WERROR=ON -DQUORVEX_WITH_SDL=OFF -DQUORVEX_BENCH=OFF -DQUORVEX_INSTALL=OFF \
  -DCMAKE_FIND_ROOT_PATH="$build/gtest" -DGTest_DIR="$build/gtest/lib/cmake/GTest" \
  -DPNG_PNG_INCLUDE_DIR="$build/deps/include" -DPNG_LIBRARY="$arch_libs/libpng16.a" \
  -DZLIB_INCLUDE_DIR="$build/deps/include" -DZLIB_LIBRARY="$arch_libs/libz.a" \
  -DGIF_INCLUDE_DIR="$build/deps/include" -DGIF_LIBRARY="$arch_libs/libgif.a" \
  -DWEBP_INCLUDE_DIR="$build/deps/include" -DWEBP_LIBRARY="$arch_libs/libwebp.a" \
  -DWEBPMUX_LIBRARY="$arch_libs/libwebpmux.a" -DWEBPDEMUX_LIBRARY="$arch_libs/libwebpdemux.a" > "$build/configure.log" ||
  { cat "$build/configure.log"; exit 1; }
grep -E "^-- Renderer" "$build/configure.log"

echo "=== build"
cmake --build "$build/quorvex" -j "$jobs" --target library_tests platform_tests demo_tests split_tests \
  quorvex-record quorvex_data

run=(qemu-aarch64 -L "$sysroot")
aarch64-linux-gnu-readelf -h "$build/quorvex/quorvex-record" | grep -q "AArch64" || { echo "quorvex-record is not an aarch64 program"; exit 1; }

echo "=== the library's tests under qemu-aarch64"
# qemu-user takes an address-space limit (RLIMIT_AS) without applying it to
# the program it runs, so the load short of memory is not tried here.
"${run[@]}" "$build/quorvex/tests/library_tests" --gtest_brief=1 \
  --gtest_filter=-ShapeFile.OutOfMemoryLoadReturnsZeroAndSaysWhatTheShapeNeeds

echo "=== the backends' shared parts under qemu-aarch64"
"${run[@]}" "$build/quorvex/tests/platform_tests" --gtest_brief=1

echo "=== the demo's tests and its threads' frames under qemu-aarch64"
(cd "$build/quorvex/tests" && "${run[@]}" ./demo_tests --gtest_brief=1 && "${run[@]}" ./split_tests --gtest_brief=1)

echo "=== the golden frames under qemu-aarch64"
# The frame check runs the recorder it is given: here, through qemu.
wrapper=$build/quorvex-record-aarch64
printf '#!/bin/sh\nexec qemu-aarch64 -L %s %s "$@"\n' "$sysroot" "$build/quorvex/quorvex-record" > "$wrapper"
chmod +x "$wrapper"
tests/demo/golden_frames.sh "$wrapper" "$source/tests/demo/data"
