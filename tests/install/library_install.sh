#!/usr/bin/env bash
# The library as other programs use it. The build here is installed into a
# fresh prefix (then moved, so no path is built in), and the library is
# built and installed once more as the other kind (shared beside static,
# or static beside shared); both kinds are then installed into one prefix,
# in either order, which must give the same tree. Only the library
# component is installed for a library user. Every installed header compiles on its own,
# under g++ and clang with strict warnings. The examples (draw-shape,
# turning-shape, four-threads, shape-in-code, look-inside) are built against each
# install with find_package and with pkg-config flags, against the source
# tree by add_subdirectory, and once as a shared library of the consumer's
# own, linked to the shared libquorvex and started by a small program.
# Every build draws the same pictures, byte for byte; draw-shape's are also
# those of the library built here (draw_as_built). The shared library
# exports only names of namespace quorvex, none of quorvex::fast.
# usage: library_install.sh CMAKE BUILD_DIR SOURCE_DIR CXX DRAW_AS_BUILT S3D
set -euo pipefail
source "$(dirname "$0")/../support/common.sh"
cmake=$1
absolute build="$2" source="$3"
cxx=$4
as_built=$5
s3d=$6
consumer_flags=${QUORVEX_CONSUMER_FLAGS:-}
version=1.2.0
examples=(draw-shape turning-shape four-threads shape-in-code look-inside)
# Each step needs the one before: the first failure ends the test.
fail() { echo "$*"; exit 1; }

"$cmake" --install "$build" --prefix "$work/staged" --component library > "$work/install.log"
mv "$work/staged" "$work/built-prefix"
if [ -e "$work/built-prefix/lib/libquorvex.so" ]; then built=shared other=static; else built=static other=shared; fi

# The other kind: the library alone, from the same sources, with the same
# compiler, renderer and sanitizers.
other_options=(-DQUORVEX_TOOLS=OFF -DQUORVEX_WITH_SDL=OFF -DQUORVEX_TESTS=OFF -DQUORVEX_BENCH=OFF
               -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx"
               -DBUILD_SHARED_LIBS=$([ "$other" = shared ] && echo ON || echo OFF)
               -DQUORVEX_RENDERER="$(sed -n 's/^QUORVEX_RENDERER:STRING=//p' "$build/CMakeCache.txt")")
[ -n "$consumer_flags" ] && other_options+=(-DQUORVEX_SANITIZE=ON)
"$cmake" -S "$source" -B "$work/other-build" "${other_options[@]}" > "$work/other.log" ||
  fail "the $other library does not configure: $(tail -5 "$work/other.log")"
"$cmake" --build "$work/other-build" -j4 > "$work/other-build.log" 2>&1 ||
  fail "the $other library does not build: $(tail -5 "$work/other-build.log")"
"$cmake" --install "$work/other-build" --prefix "$work/staged" > "$work/install.log"
mv "$work/staged" "$work/other-prefix"
declare -A prefix=([$built]=$work/built-prefix [$other]=$work/other-prefix)
declare -A builds=([$built]=$build [$other]=$work/other-build)

# The headers of the library's folders, the renderer's internal ones and
# the demo's and backends' and the file helpers the library keeps for itself
# and its tools left out; the library and both package files.
(cd "$source/src" && { printf "%s\n" quorvex.h error.h version.h result.h shape.h renderer.h; find geometry colour shapes render machine files -name '*.h' \
  -not -path 'render/fast/*' -not -path files/output_file.h -not -path files/bounded_read.h -not -path files/file_system.h; } | sort) > "$work/expected"
for kind in static shared; do
  (cd "${prefix[$kind]}/include/quorvex" && find . -type f | sed 's|^\./||' | sort) > "$work/installed"
  diff "$work/expected" "$work/installed" > "$work/headers.diff" ||
    fail "$kind: installed headers (>) differ from the public ones (<): $(tr '\n' ' ' < "$work/headers.diff")"
  for f in lib/cmake/quorvex/quorvexConfig.cmake lib/cmake/quorvex/quorvexConfigVersion.cmake lib/pkgconfig/quorvex.pc \
           lib/pkgconfig/quorvex-$kind.pc lib/cmake/quorvex/quorvex-$kind-targets.cmake \
           $([ "$kind" = static ] && echo lib/libquorvex.a || echo lib/libquorvex.so.$version lib/libquorvex.so.1); do
    [ -f "${prefix[$kind]}/$f" ] || fail "$kind: not installed: $f"
  done
  for pc in quorvex quorvex-$kind; do
    v=$(PKG_CONFIG_PATH=${prefix[$kind]}/lib/pkgconfig pkg-config --modversion $pc)
    [ "$v" = $version ] || fail "$kind $pc.pc: version $v"
    # The consumer's standard is its own: no -std from the package.
    grep -q -- '-std=' "${prefix[$kind]}/lib/pkgconfig/$pc.pc" && fail "$kind $pc.pc sets the language standard"
  done
done
[ -e "${prefix[static]}/lib/libquorvex.so" ] && fail "static: a shared library is installed too"
[ -e "${prefix[shared]}/lib/libquorvex.a" ] && fail "shared: a static library is installed too"
[ -e "${prefix[$built]}/bin" ] && fail "the library component installs programs too: $(ls "${prefix[$built]}/bin")"

# Both kinds in one prefix, installed in either order: the same files, the
# package's own files the same whichever kind came last.
for order in "static shared" "shared static"; do
  both=$work/both-${order// /-}
  for kind in $order; do
    "$cmake" --install "${builds[$kind]}" --prefix "$both" --component library > "$work/install.log"
  done
done
diff -r "$work/both-static-shared" "$work/both-shared-static" > "$work/both.diff" ||
  fail "installing static then shared gives another tree than shared then static: $(head -3 "$work/both.diff")"
prefix[both]=$work/both-static-shared

# The shared library: its name for the loader, and what it exports (names
# of namespace quorvex and their type information only, none of the fast
# renderer's internals, which stay inside).
so=${prefix[shared]}/lib/libquorvex.so.1
soname=$(readelf -d "$so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = libquorvex.so.1 ] || fail "libquorvex.so: soname '$soname', not libquorvex.so.1"
nm -D --defined-only -C "$so" | cut -c20- | sed 's/@@*QUORVEX_1$//' | grep -v '^QUORVEX_1$' > "$work/exported"
# The exported names against the listing kept with the sources: GCC's
# library exports exactly those; another compiler, or one instrumenting
# the code, emits the headers' inline members as it sees fit, but every
# listed name the library defines itself (T, D, B, R) is there.
"$source/scripts/exports.sh" "$so" | grep -v '^#' > "$work/names"
grep -v '^#' "$source/cmake/quorvex.exports" > "$work/listed"
if [ -z "$consumer_flags" ] && "$cxx" --version | grep -q 'Free Software Foundation'; then
  diff "$work/listed" "$work/names" > "$work/names.diff" ||
    fail "libquorvex.so exports other names than cmake/quorvex.exports lists (< listed, > exported; refresh it" \
         "with scripts/exports.sh when the change is meant): $(tr '\n' ' ' < "$work/names.diff" | cut -c1-600)"
else
  comm -23 <(grep -E '^[TDBR] ' "$work/listed" | cut -c3- | LC_ALL=C sort) <(cut -c3- "$work/names" | LC_ALL=C sort) \
    > "$work/names.diff"
  [ -s "$work/names.diff" ] && fail "libquorvex.so does not export these listed names: $(tr '\n' ' ' < "$work/names.diff")"
fi
grep -vE '^(quorvex::|(typeinfo|typeinfo name|vtable) for quorvex::)' "$work/exported" > "$work/foreign" &&
  fail "libquorvex.so exports names outside the public API: $(head -3 "$work/foreign" | tr '\n' ';')"
grep -E 'quorvex::fast::' "$work/exported" > "$work/foreign" &&
  fail "libquorvex.so exports the fast renderer's internals: $(head -3 "$work/foreign" | tr '\n' ';')"
for name in 'quorvex::cls()' 'quorvex::shapetype::load(char const*)' 'quorvex::vmem' 'quorvex::last_error()'; do
  grep -qxF "$name" "$work/exported" || fail "libquorvex.so does not export $name"
done

# Each header on its own: nothing it needs is missing from the install, and
# nothing in it warns in a consumer's strict build.
strict=(-Wall -Wextra -Wconversion -Wdouble-promotion -Wfloat-equal -Wshadow -Werror)
cflags=$(PKG_CONFIG_PATH=${prefix[$built]}/lib/pkgconfig pkg-config --cflags quorvex)
for compiler in g++ clang++; do
  command -v $compiler > /dev/null || fail "$compiler is not installed (scripts/setup.sh installs it)"
  while read -r h; do
    printf '#include <quorvex/%s>\n' "$h" > "$work/one.cpp"
    $compiler -std=c++20 $cflags "${strict[@]}" -fsyntax-only "$work/one.cpp" 2> "$work/one.err" ||
      fail "<quorvex/$h> does not compile on its own under $compiler: $(head -3 "$work/one.err")"
  done < "$work/expected"
  # An older standard is refused, first of all, by the library's own line.
  echo '#include <quorvex/quorvex.h>' > "$work/old.cpp"
  $compiler -std=c++17 $cflags -fsyntax-only "$work/old.cpp" 2> "$work/old.err" &&
    fail "$compiler compiles the library's headers at -std=c++17"
  grep -m1 'error' "$work/old.err" | grep -q 'quorvex needs C++20 or later' ||
    fail "$compiler at -std=c++17: the first error is not the library's: $(grep -m1 error "$work/old.err")"
done

# A consumer's own names beside the library's: nothing clashes.
cat > "$work/own_names.cpp" <<'CPP'
#include <quorvex/quorvex.h>
static int own_calls = 0;
void cls() { ++own_calls; }
int palette = 0;
int main() {
    quorvex::draw_target frame;
    quorvex::bind_target bound(frame);
    frame.colour()[0] = 7;
    cls();           // the program's own
    quorvex::cls();  // the library's: colour 0 again
    return frame.colour()[0] + palette + (own_calls == 1 ? 0 : 10);
}
CPP

# Builds the examples against one install: $work/KIND/cmake-EXAMPLE/EXAMPLE,
# $work/KIND/pkg-EXAMPLE and, for the shared library, $work/KIND/so-EXAMPLE
# (the example as a library of its own, started by a launcher).
printf 'int example_main(int argc, char** argv);\nint main(int argc, char** argv) { return example_main(argc, argv); }\n' \
  > "$work/launcher.cpp"
build_examples() {
  local kind=$1 p=${prefix[$1]} out=$work/$1
  local pc_cflags pc_libs rpath=""
  pc_cflags="-std=c++20 $(PKG_CONFIG_PATH=$p/lib/pkgconfig pkg-config --cflags quorvex)"
  pc_libs=$(PKG_CONFIG_PATH=$p/lib/pkgconfig pkg-config --libs quorvex)
  [ "$kind" = shared ] && rpath=-Wl,-rpath,$p/lib
  mkdir -p "$out"
  "$cxx" "$work/own_names.cpp" $pc_cflags $pc_libs $rpath $consumer_flags -o "$out/own-names" 2> "$out/own-names.err" ||
    fail "$kind: a consumer's own cls() and palette do not link: $(head -3 "$out/own-names.err")"
  [ "$("$out/own-names"; echo $?)" = 0 ] || fail "$kind: the consumer's own cls() was not the one called"
  for ex in "${examples[@]}"; do
    "$cmake" -S "$source/examples/$ex" -B "$out/cmake-$ex" -DCMAKE_PREFIX_PATH="$p" \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS="$consumer_flags" -DCMAKE_EXE_LINKER_FLAGS="$consumer_flags" > "$out/$ex.log" ||
      fail "$kind $ex: find_package configure failed: $(tail -5 "$out/$ex.log")"
    "$cmake" --build "$out/cmake-$ex" -j4 > "$out/$ex-build.log" 2>&1 ||
      fail "$kind $ex: find_package build failed: $(tail -5 "$out/$ex-build.log")"
    "$cxx" -O2 "$source/examples/$ex/$ex.cpp" $pc_cflags $pc_libs $rpath $consumer_flags -o "$out/pkg-$ex" \
      2> "$out/$ex-pkg.err" || fail "$kind $ex: pkg-config build failed: $(head -5 "$out/$ex-pkg.err")"
    if [ "$kind" = shared ]; then
      mkdir -p "$out/so-$ex"
      "$cxx" -O2 -fPIC -shared -Dmain=example_main "$source/examples/$ex/$ex.cpp" $pc_cflags $pc_libs $rpath \
        $consumer_flags -o "$out/so-$ex/libexample.so" 2> "$out/$ex-so.err" ||
        fail "$kind $ex: the consumer's shared library does not build: $(head -5 "$out/$ex-so.err")"
      "$cxx" -O2 "$work/launcher.cpp" -L"$out/so-$ex" -lexample -Wl,-rpath,"$out/so-$ex" $rpath $consumer_flags \
        -o "$out/so-$ex/$ex" 2> "$out/$ex-so.err" ||
        fail "$kind $ex: the launcher does not link: $(head -5 "$out/$ex-so.err")"
    fi
  done
}
build_examples static
build_examples shared
# The shared consumers load the shared library, not a copy of the static one.
# (ldd's output is taken whole first: grep -q leaving early would end ldd
# by SIGPIPE, which pipefail counts as a failure.)
loaded=$(ldd "$work/shared/cmake-draw-shape/draw-shape")
grep -q "libquorvex.so.1 => ${prefix[shared]}/lib/" <<< "$loaded" ||
  fail "the shared consumer does not load the installed libquorvex.so.1: $(ldd "$work/shared/cmake-draw-shape/draw-shape")"
loaded=$(ldd "$work/shared/so-four-threads/libexample.so")
grep -q "libquorvex.so.1" <<< "$loaded" ||
  fail "the consumer's own shared library does not load libquorvex.so.1"

# Both kinds in one prefix: quorvex::core and quorvex.pc are the shared
# library, COMPONENTS static and quorvex-static.pc the static one, at the
# consumer's standard (C++23 here).
links_shared() { local l; l=$(ldd "$1"); grep -q "libquorvex.so.1 => ${prefix[both]}/lib/" <<< "$l"; }
pc_both() { PKG_CONFIG_PATH=${prefix[both]}/lib/pkgconfig pkg-config "$@"; }
mkdir -p "$work/both/components"
for wanted in "" static shared; do
  cat > "$work/both/components/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(components LANGUAGES CXX)
find_package(quorvex 1.2 REQUIRED ${wanted:+COMPONENTS $wanted})
add_executable(draw-shape "$source/examples/draw-shape/draw-shape.cpp")
target_link_libraries(draw-shape PRIVATE quorvex::core)
CMAKE
  out=$work/both/cmake-${wanted:-default}
  "$cmake" -S "$work/both/components" -B "$out" -DCMAKE_PREFIX_PATH="${prefix[both]}" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$consumer_flags" -DCMAKE_EXE_LINKER_FLAGS="$consumer_flags" > "$out.log" 2>&1 &&
    "$cmake" --build "$out" > "$out-build.log" 2>&1 ||
    fail "both kinds installed, COMPONENTS ${wanted:-none}: the build failed: $(tail -5 "$out.log" "$out-build.log")"
  if [ "$wanted" = static ]; then
    links_shared "$out/draw-shape" && fail "COMPONENTS static links the shared library"
  else
    links_shared "$out/draw-shape" || fail "COMPONENTS ${wanted:-none}: the shared library is not linked"
  fi
done
# (clang 14 names C++23 c++2b)
std23=-std=c++23
echo 'int main() {}' | "$cxx" $std23 -x c++ -fsyntax-only - 2> /dev/null || std23=-std=c++2b
for pc in quorvex quorvex-static; do
  "$cxx" $std23 -O2 "$source/examples/draw-shape/draw-shape.cpp" $(pc_both --cflags --libs $pc) \
    -Wl,-rpath,"${prefix[both]}/lib" $consumer_flags -o "$work/both/pkg-$pc" 2> "$work/both/$pc.err" ||
    fail "both kinds installed: $pc.pc at $std23 does not build: $(head -3 "$work/both/$pc.err")"
done
links_shared "$work/both/pkg-quorvex" || fail "both kinds installed: quorvex.pc does not link the shared library"
links_shared "$work/both/pkg-quorvex-static" && fail "quorvex-static.pc links the shared library"

# What is not there is refused by name.
mkdir -p "$work/refused"
for case in "bogus:has no component 'bogus': its components are static and shared" \
            "shared:the shared quorvex library is not installed"; do
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(refused LANGUAGES CXX)\nfind_package(quorvex 1.2 REQUIRED COMPONENTS %s)\n' \
    "${case%%:*}" > "$work/refused/CMakeLists.txt"
  "$cmake" -S "$work/refused" -B "$work/refused/build-${case%%:*}" -DCMAKE_PREFIX_PATH="${prefix[static]}" \
    > "$work/refused.log" 2>&1 && fail "find_package(quorvex COMPONENTS ${case%%:*}) passes on a static install"
  tr -s ' \n' ' ' < "$work/refused.log" | grep -qF "${case#*:}" ||
    fail "COMPONENTS ${case%%:*}: not said why: $(grep -A3 'CMake Error' "$work/refused.log" | tr '\n' ' ')"
done

# Two examples as plugins of the consumer's, the static archive linked into
# each, opened by dlopen: they keep the library's internals to themselves
# and draw what the others draw (below).
cat > "$work/plugin_launcher.cpp" <<'CPP'
#include <cstdio>
#include <dlfcn.h>
int main(int argc, char** argv) {
    void* plugin = dlopen(PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) { std::fprintf(stderr, "dlopen: %s\n", dlerror()); return 127; }
    auto run = reinterpret_cast<int (*)(int, char**)>(dlsym(plugin, "_Z12example_mainiPPc"));
    if (!run) { std::fprintf(stderr, "dlsym: %s\n", dlerror()); return 127; }
    return run(argc, argv);
}
CPP
for ex in draw-shape four-threads; do
  out=$work/plugin/EXAMPLE
  mkdir -p "${out//EXAMPLE/$ex}"
  "$cxx" -std=c++20 -O2 -fPIC -shared -Dmain=example_main "$source/examples/$ex/$ex.cpp" \
    $(pc_both --cflags --libs quorvex-static) $consumer_flags -o "${out//EXAMPLE/$ex}/plugin.so" \
    2> "$work/plugin.err" || fail "$ex as a plugin from the static archive does not link: $(head -3 "$work/plugin.err")"
  "$cxx" -O2 "$work/plugin_launcher.cpp" -DPLUGIN="\"${out//EXAMPLE/$ex}/plugin.so\"" -ldl $consumer_flags \
    -o "${out//EXAMPLE/$ex}/$ex" 2> "$work/plugin.err" || fail "the plugin launcher does not link: $(head -3 "$work/plugin.err")"
done
nm -D --defined-only -C "$work/plugin/four-threads/plugin.so" | grep -E 'quorvex::fast::|quorvex::(input_file|output_file|read_bounded)' \
  > "$work/foreign" && fail "a plugin from the static archive exports the library's internals: $(head -3 "$work/foreign")"

mkdir "$work/sub"
{
  echo "cmake_minimum_required(VERSION 3.25)"
  echo "project(uses-quorvex LANGUAGES CXX)"
  echo "add_subdirectory(\"$source\" quorvex)"
  echo "find_package(Threads REQUIRED)"
  for ex in "${examples[@]}"; do
    echo "add_executable($ex \"$source/examples/$ex/$ex.cpp\")"
    echo "target_link_libraries($ex PRIVATE quorvex::core Threads::Threads)"
  done
} > "$work/sub/CMakeLists.txt"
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
done

# Runs every example of one build (PROGRAM names one of them, EXAMPLE in
# place of its name) with its outputs in folder OUT.
run_examples() {
  local program=$1 out=$2 n
  mkdir -p "$out/frames"
  for n in 1 2; do
    local angles=""
    [ $n = 2 ] && angles="1.1 -0.4 2.5"
    "${program//EXAMPLE/draw-shape}" "$work/house.s3d" "$build/basics.plt" "$out/draw$n.ppm" $angles
    cmp "$out/draw$n.ppm" "$work/built$n.ppm" || fail "$program draws another picture (angles ${angles:-default})"
  done
  "${program//EXAMPLE/turning-shape}" "$work/house.s3d" "$build/basics.plt" "$out/frames"
  "${program//EXAMPLE/four-threads}" "$build/SPHERE2.S3D" "$out/threads.pgm" > "$out/threads.txt"
  "${program//EXAMPLE/shape-in-code}" "$out/cube.ppm" "$out/cube.s3d"
  "${program//EXAMPLE/look-inside}" "$build/SPHERE2.S3D" 160 100 "$out/overdraw.pgm" > "$out/inside.txt"
}
run_examples "$work/static/cmake-EXAMPLE/EXAMPLE" "$work/out-first"
ref=$work/out-first
[ "$(ls "$ref/frames" | wc -l)" = 60 ] || fail "turning-shape wrote $(ls "$ref/frames" | wc -l) pictures, not 60"
cmp -s "$ref/frames/frame-00.png" "$ref/frames/frame-30.png" && fail "turning-shape: the shape does not turn"
cmp -s "$ref/cube.ppm" "$work/black.ppm" && fail "shape-in-code: the picture is empty"
grep -q "won$" "$ref/inside.txt" && grep -q "^won none: [1-9]" "$ref/inside.txt" ||
  fail "look-inside: no plate won the pixel, or none of the far side lost: $(cat "$ref/inside.txt")"
"${work}/static/cmake-draw-shape/draw-shape" "$ref/cube.s3d" "$build/basics.plt" "$work/cube-again.ppm" ||
  fail "draw-shape cannot draw the cube shape-in-code saved"
n=0
for program in static/pkg-EXAMPLE shared/cmake-EXAMPLE/EXAMPLE shared/pkg-EXAMPLE shared/so-EXAMPLE/EXAMPLE \
               sub/build/EXAMPLE; do
  n=$((n + 1))
  run_examples "$work/$program" "$work/out$n"
  diff -r "$ref" "$work/out$n" > /dev/null || fail "$program: other outputs than static/cmake: $(diff -rq "$ref" "$work/out$n" | head -3)"
done
for n in 1 2; do
  "$work/plugin/draw-shape/draw-shape" "$work/house.s3d" "$build/basics.plt" "$work/plugin/draw$n.ppm" \
    $([ $n = 2 ] && echo 1.1 -0.4 2.5)
  cmp "$work/plugin/draw$n.ppm" "$work/built$n.ppm" || fail "the draw-shape plugin draws another picture"
done
"$work/plugin/four-threads/four-threads" "$build/SPHERE2.S3D" "$work/plugin/threads.pgm" > /dev/null
cmp "$work/plugin/threads.pgm" "$ref/threads.pgm" || fail "the four-threads plugin draws another frame"
for kind in cmake-default cmake-static cmake-shared pkg-quorvex pkg-quorvex-static; do
  program=$work/both/$kind
  [ -d "$program" ] && program=$program/draw-shape
  "$program" "$work/house.s3d" "$build/basics.plt" "$work/both/$kind.ppm"
  cmp "$work/both/$kind.ppm" "$work/built1.ppm" || fail "both kinds installed, $kind: another picture"
done
echo "installed library $version, static and shared: $(wc -l < "$work/expected") headers clean alone under g++ and" \
     "clang; libquorvex.so.1 exports $(wc -l < "$work/exported") names; ${#examples[@]} examples draw the same" \
     "pictures six ways, and as plugins; both kinds in one prefix, five ways"
