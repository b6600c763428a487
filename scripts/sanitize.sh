#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer, every check fatal (-fno-sanitize-recover=all),
# in a build folder of its own, and runs the whole test suite there.
# Any sanitizer report fails the test that caused it.
#
# usage: scripts/sanitize.sh        SANITIZE_BUILD: build folder (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${SANITIZE_BUILD:-build-asan}

scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE=ON -DQUORVEX_WERROR=ON > /dev/null
cmake --build "$build" -j "$(nproc)"

# detect_leaks is LeakSanitizer at every exit; the others widen what
# AddressSanitizer looks for. halt_on_error backs up -fno-sanitize-recover.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
cd "$build"
# The web edition is built by Emscripten, not with the sanitizers: its
# browser tests (label web) have a stage of their own.
ctest --output-on-failure -j "$(nproc)" -LE web
