#!/usr/bin/env bash
# Builds the project with ThreadSanitizer in a build folder of its own and
# runs the tests whose frames are drawn on several threads at once (four
# here, whatever the machine's cores): the split frames against one
# thread, the fast renderer against the plain one over the demo's frames,
# the demo run headless, eight threads each drawing through a renderer
# object (and a bound target and scene) of its own, and the golden frames. Any data race fails it.
#
# usage: scripts/threads.sh        THREADS_BUILD: build folder (default build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${THREADS_BUILD:-build-tsan}

scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_WERROR=ON -DQUORVEX_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread > /dev/null
cmake --build "$build" -j "$(nproc)" --target split_tests equivalence_tests demo_tests layer_frames_tests \
  quorvex-record

export QUORVEX_THREADS=4
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
cd "$build"
tests/split_tests
tests/equivalence_tests
tests/demo_tests
tests/layer_frames_tests
ctest --output-on-failure -R '^golden_frames_600$'
