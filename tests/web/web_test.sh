#!/usr/bin/env bash
# The web edition in headless Chromium (tests/web/browser_test.mjs).
# usage: web_test.sh CASE SOURCE NATIVE_BUILD
#   build   builds the web edition into NATIVE_BUILD/web (the other cases use it)
#   frames  600 scripted frames equal the golden frames, byte for byte
#   page    normal mode: the lit balls at 4:3, a key ends, "Start again"
#   faults  missing and damaged data files, no WebAssembly, no canvas
# Exits 77 (skipped) when the web toolchain is not installed.
set -euo pipefail
case=$1 source=$(realpath "$2") native=$(realpath "$3")
web=$native/web
data=$source/tests/demo/data

missing=()
command -v emcc > /dev/null || missing+=(emscripten)
[ -x /usr/bin/chromium ] || missing+=(chromium)
command -v node > /dev/null || missing+=(node)
[ -d "$source/tests/web/node_modules/playwright-core" ] || missing+=(playwright-core)
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIP: the web toolchain is not installed (missing: ${missing[*]}); scripts/setup.sh --web installs it"
  exit 77
fi

if [ "$case" = build ]; then
  exec "$source/scripts/build-web.sh" "$source" "$native" "$web" 4
fi
[ -f "$web/quorvex.wasm" ] || { echo "no web edition in $web (the web_build test makes it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
packager=/usr/share/emscripten/tools/file_packager.py

# site DIR [FILE@NAME...]: the page and the program in DIR, with a data
# package holding the files given (the build's own package when none).
site() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$web/index.html" "$web/quorvex.js" "$web/quorvex.wasm" "$dir/"
  if [ $# -eq 0 ]; then
    cp "$web/quorvex.data" "$web/quorvex-data.js" "$dir/"
  else
    (cd "$dir" && python3 "$packager" quorvex.data --preload "$@" --js-output=quorvex-data.js 2> /dev/null)
  fi
}

# The lines the desktop demo prints to standard error over the files of DIR.
desktop_messages() {
  (cd "$1" && env -u QUORVEX_DATA "$native/quorvex-record" --frames 3 --raw "$work/desktop.raw" 2>&1 > /dev/null || true)
}

driver="node $source/tests/web/browser_test.mjs"
case $case in
  frames)
    # The golden frames were made from the reference ball.
    site "$work/site" "$data/ball.s3d@/SPHERE2.S3D" "$native/basics.plt@/basics.plt"
    cp "$data/input.txt" "$work/site/"
    $driver frames "$work/site" "$data/frames.sha256" "$(wc -l < "$data/frames.sha256")"
    ;;
  page)
    site "$work/site"
    $driver page "$work/site" "$native/web-page.png"
    echo "screenshot: $native/web-page.png"
    ;;
  faults)
    head -c 100 "$data/ball.s3d" > "$work/cut.s3d"
    head -c 700 "$native/basics.plt" > "$work/cut.plt"
    # name | files packed (as FILE@NAME)
    while IFS='|' read -r name files; do
      mkdir -p "$work/faults/$name/desktop"
      for f in $files; do cp "${f%@*}" "$work/faults/$name/desktop/${f#*@/}"; done
      desktop_messages "$work/faults/$name/desktop" > "$work/faults/$name/expected.txt"
      # shellcheck disable=SC2086
      site "$work/faults/$name/site" $files
      echo "?frames=3" > "$work/faults/$name/query.txt"
    done <<EOF
no-shape|$native/basics.plt@/basics.plt
cut-shape|$work/cut.s3d@/SPHERE2.S3D $native/basics.plt@/basics.plt
no-palette|$data/ball.s3d@/SPHERE2.S3D
cut-palette|$data/ball.s3d@/SPHERE2.S3D $work/cut.plt@/basics.plt
EOF
    for name in no-shape cut-shape no-palette cut-palette; do
      [ -s "$work/faults/$name/expected.txt" ] || { echo "the desktop demo printed nothing for $name"; exit 1; }
    done
    # The data package itself missing from the site: the page says so.
    mkdir -p "$work/faults/no-package"
    site "$work/faults/no-package/site"
    rm "$work/faults/no-package/site/quorvex.data"
    printf '%s\n' "The demo did not start" "The demo could not run: Uncaught Error: Not Found" > "$work/faults/no-package/expected.txt"
    mkdir -p "$work/faults/no-wasm" "$work/faults/no-canvas"
    site "$work/faults/no-wasm/site"
    echo "delete window.WebAssembly;" > "$work/faults/no-wasm/init.js"
    echo "This demo needs a browser with WebAssembly, and this one has none." > "$work/faults/no-wasm/expected.txt"
    site "$work/faults/no-canvas/site"
    echo "HTMLCanvasElement.prototype.getContext = () => null;" > "$work/faults/no-canvas/init.js"
    echo "This demo needs a canvas to draw into, and this browser gives none." > "$work/faults/no-canvas/expected.txt"
    $driver faults "$work/faults"
    ;;
  *)
    echo "unknown case $case"
    exit 2
    ;;
esac
