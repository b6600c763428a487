#!/usr/bin/env bash
# The library as another program uses it: cmake --install into a fresh
# prefix (then moved, so no path is built in), every installed header
# compiled on its own, examples/draw-shape built against the install with
# find_package and with pkg-config flags, and once more with the source tree
# added by add_subdirectory. Every build draws the same pictures, byte for
# byte, as the library built here (draw_as_built).
# usage: library_install.sh CMAKE BUILD_DIR SOURCE_DIR CXX DRAW_AS_BUILT S3D
set -euo pipefail
source "$(dirname "$0")/../support/common.sh"
cmake=$1
absolute build="$2" source="$3"
cxx=$4
as_built=$5
s3d=$6
consumer_flags=${QUORVEX_CONSUMER_FLAGS:-}
# Each step needs the one before: the first failure ends the test.
fail() { echo "$*"; exit 1; }

"$cmake" --install "$build" --prefix "$work/staged" > "$work/install.log"
mv "$work/staged" "$work/prefix"
prefix=$work/prefix

# The headers of the library's folders, the renderer's internal ones and
# the demo's and backends' left out; the static library and both package files.
(cd "$source/src" && { echo quorvex.h; echo error.h; find geometry colour shapes render machine files -name '*.h' \
  -not -path 'render/fast/*'; } | sort) > "$work/expected"
(cd "$prefix/include/quorvex" && find . -type f | sed 's|^\./||' | sort) > "$work/installed"
diff "$work/expected" "$work/installed" > "$work/headers.diff" ||
  fail "installed headers (>) differ from the public ones (<): $(tr '\n' ' ' < "$work/headers.diff")"
for f in lib/libquorvex.a lib/cmake/quorvex/quorvexConfig.cmake lib/cmake/quorvex/quorvexConfigVersion.cmake \
         lib/pkgconfig/quorvex.pc; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[ "$(pkg-config --modversion quorvex)" = 1.0.0 ] || fail "quorvex.pc: version $(pkg-config --modversion quorvex)"
cflags=$(pkg-config --cflags quorvex)
libs=$(pkg-config --libs quorvex)

# Each header on its own: nothing it needs is missing from the install.
while read -r h; do
  printf '#include <quorvex/%s>\n' "$h" > "$work/one.cpp"
  "$cxx" -std=c++20 $cflags -Wall -Wextra -Werror -fsyntax-only "$work/one.cpp" 2> "$work/one.err" ||
    fail "<quorvex/$h> does not compile on its own: $(head -3 "$work/one.err")"
done < "$work/installed"

# The example, three ways.
"$cmake" -S "$source/examples/draw-shape" -B "$work/by-package" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$consumer_flags" -DCMAKE_EXE_LINKER_FLAGS="$consumer_flags" > "$work/by-package.log" ||
  fail "find_package configure failed: $(tail -5 "$work/by-package.log")"
"$cmake" --build "$work/by-package" -j4 > "$work/by-package-build.log" 2>&1 ||
  fail "find_package build failed: $(tail -5 "$work/by-package-build.log")"

"$cxx" -std=c++20 -O2 "$source/examples/draw-shape/draw-shape.cpp" $cflags $libs $consumer_flags -o "$work/by-pkg-config" ||
  fail "pkg-config build failed"

mkdir "$work/sub"
cat > "$work/sub/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(uses-quorvex LANGUAGES CXX)
add_subdirectory("$source" quorvex)
add_executable(draw-shape "$source/examples/draw-shape/draw-shape.cpp")
target_link_libraries(draw-shape PRIVATE quorvex::core)
CMAKE
"$cmake" -S "$work/sub" -B "$work/sub/build" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="$consumer_flags" -DCMAKE_EXE_LINKER_FLAGS="$consumer_flags" > "$work/sub.log" ||
  fail "add_subdirectory configure failed: $(tail -5 "$work/sub.log")"
"$cmake" --build "$work/sub/build" --target help > "$work/sub-targets"
grep -qE ' (s3d|quorvex-record|library_tests|quorvex_bench)$' "$work/sub-targets" &&
  fail "add_subdirectory builds more than the library: $(grep -E ' (s3d|quorvex-record)' "$work/sub-targets")"
"$cmake" --build "$work/sub/build" -j4 > "$work/sub-build.log" 2>&1 ||
  fail "add_subdirectory build failed: $(tail -5 "$work/sub-build.log")"

"$s3d" from-obj "$source/examples/house.obj" "$work/house.s3d" --scale 3 --colour 64
{ printf 'P6\n320 200\n255\n'; head -c 192000 /dev/zero; } > "$work/black.ppm"
n=0
for angles in "" "1.1 -0.4 2.5"; do
  n=$((n + 1))
  # The example's own angles when none are given.
  "$as_built" "$work/house.s3d" "$build/basics.plt" "$work/built$n.ppm" ${angles:-0.3 0.7 0.2}
  cmp -s "$work/built$n.ppm" "$work/black.ppm" && fail "the picture drawn as built here is empty"
  for consumer in by-package/draw-shape by-pkg-config sub/build/draw-shape; do
    "$work/$consumer" "$work/house.s3d" "$build/basics.plt" "$work/out.ppm" $angles
    cmp "$work/out.ppm" "$work/built$n.ppm" || fail "$consumer draws another picture (angles ${angles:-default})"
  done
done
echo "installed library: $(wc -l < "$work/installed") headers; the example draws the same pictures three ways"
