#!/usr/bin/env bash
# Builds the web edition into OUT with Emscripten, taking the data files
# from the native build NATIVE (made there by s3d and quorvex-makedata).
# usage: build-web.sh SOURCE NATIVE OUT [JOBS]
set -euo pipefail
source=$1 native=$2 out=$3 jobs=${4:-4}
# Debian's emcc finds acorn only through NODE_PATH with this Node.js.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f "$out/CMakeCache.txt" ]; then
  emcmake cmake -S "$source" -B "$out" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_DATA_DIR="$(realpath "$native")" > /dev/null
fi
cmake --build "$out" -j "$jobs"
