#!/usr/bin/env bash
# Builds the project in a build folder of its own with the given CMake
# settings and runs the whole test suite there, so that CI can hold every
# configuration (renderer, compiler) to the same tests and golden frames.
#
# usage: scripts/suite.sh BUILD_DIR [CMAKE_ARGS...]
#   CC / CXX pick the compiler as usual; the build is warning-free or fails.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: scripts/suite.sh BUILD_DIR [CMAKE_ARGS...]" >&2; exit 2; }
build=$1
shift

scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_WERROR=ON "$@" > /dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
# The web edition's browser tests (label web) have a stage of their own.
ctest --output-on-failure -j "$(nproc)" -LE web
