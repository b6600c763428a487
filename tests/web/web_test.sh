#!/usr/bin/env bash
# The web edition in headless Chromium (tests/web/browser_test.mjs), served
# by scripts/serve-web.py as `make serve` does.
# usage: web_test.sh CASE SOURCE NATIVE_BUILD
#   build    builds the web edition into NATIVE_BUILD/web (the other cases use it)
#   frames   600 scripted frames equal the golden frames, byte for byte
#   page     a desktop with a mouse: the picture, the first visit's bytes,
#            clicks, steering, keys, full screen, the end, restarts, progress
#   keys     the keyboard: the browser's keys, the demo's, Tab, + − and the
#            arrows; what a screen reader is told
#   touch    a phone: taps, quick taps, two-finger taps, buttons, a drag, a
#            swipe, full screen; phones held sideways
#   layout   4:3 at every window size, still as the line changes, full screen
#   faults   every way the start can fail, and missing or damaged data files
#   offline  installable; runs with no network after a visit; a new build replaces it
#   serve    the server's compressed copies and headers
#   share    a run shared as a link replays the recorder's frames of its script
#   inside   the "Look inside" control: views, a clicked or tapped pixel's history, the pace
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
site_files=(index.html quorvex.js quorvex.wasm quorvex-data.js quorvex.data sw.js quorvex.webmanifest
            favicon.ico icon-180.png icon-192.png icon-512.png icon-maskable-512.png screenshot-1280x960.png)

# site DIR [FILE@NAME...]: the web edition in DIR as the build made it
# (compressed copies too), with a data package holding the files given in
# place of the build's own when any are.
site() {
  local dir=$1
  shift
  mkdir -p "$dir"
  for f in "${site_files[@]}"; do cp -p "$web/$f" "$web/$f".gz "$web/$f".br "$dir/" 2> /dev/null || cp -p "$web/$f" "$dir/"; done
  if [ $# -gt 0 ]; then
    rm -f "$dir"/quorvex.data* "$dir"/quorvex-data.js*
    (cd "$dir" && python3 "$packager" quorvex.data --preload "$@" --js-output=quorvex-data.js 2> /dev/null)
  fi
}
# spoil DIR FILE: FILE's compressed copies gone, so that DIR/FILE is what is sent.
spoil() { rm -f "$1/$2.gz" "$1/$2.br"; }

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
  touch)
    site "$work/site"
    $driver touch "$work/site" "$native/web-phone.png"
    echo "screenshot: $native/web-phone.png"
    ;;
  inside)
    site "$work/site"
    $driver inside "$work/site" "$native/web-inside-phone.png"
    ;;
  layout)
    site "$work/site"
    $driver layout "$work/site"
    ;;
  keys)
    site "$work/site"
    $driver keys "$work/site"
    ;;
  share)
    site "$work/site"
    # The recordings' 3000-frame run (docs/performance.md): the link's length.
    awk 'function r(x) { return x < 0 ? -int(-x + 0.5) : int(x + 0.5) }
      BEGIN { for (i = 0; i < 16; i++) { print "1 0 0"; print "0 0 0"; for (j = 0; j < 8; j++) print "0 3 1" }
      for (k = 0; k < 2840; k++) { a = k * 6.283185307179586 / 400; print 0, r(6 * cos(a)), r(6 * sin(a)) } }' > "$work/run3000.txt"
    $driver share "$work/site" "$native" "$work" "$work/run3000.txt"
    ;;
  offline)
    site "$work/site"
    $driver offline "$work/site" "$source/web"
    ;;
  serve)
    site "$work/site"
    $driver serve "$work/site"
    ;;
  faults)
    head -c 100 "$data/ball.s3d" > "$work/cut.s3d"
    head -c 700 "$native/basics.plt" > "$work/cut.plt"
    # The demo's own checks of its data files: name | files packed (as FILE@NAME)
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

    # The start: each file missing, cut, spoilt or not fetched, and browsers
    # without WebAssembly or a canvas. name | file | what befalls it | the sentence
    start="The demo could not start:"
    while IFS='|' read -r name file how sentence; do
      dir=$work/faults/$name
      site "$dir/site"
      case $how in
        missing) spoil "$dir/site" "$file"; rm "$dir/site/$file" ;;
        cut) spoil "$dir/site" "$file"; head -c "$(( $(stat -c %s "$web/$file") / 2 ))" "$web/$file" > "$dir/site/$file" ;;
        noise) spoil "$dir/site" "$file"; head -c "$(stat -c %s "$web/$file")" /dev/urandom > "$dir/site/$file" ;;
        network) echo "$file" > "$dir/abort.txt" ;;
        stall) echo "$file" > "$dir/stall.txt" ;;
        init) echo "$file" > "$dir/init.js" ;;
      esac
      echo "$sentence" > "$dir/expected.txt"
    done <<EOF
wasm-missing|quorvex.wasm|missing|$start the site did not send quorvex.wasm (HTTP 404); try again later.
wasm-cut|quorvex.wasm|cut|$start quorvex.wasm arrived damaged; reload the page to fetch it again.
wasm-noise|quorvex.wasm|noise|$start quorvex.wasm arrived damaged; reload the page to fetch it again.
wasm-network|quorvex.wasm|network|$start quorvex.wasm could not be fetched; check the connection and reload the page.
wasm-stalled|quorvex.wasm|stall|$start quorvex.wasm stopped arriving; check the connection and reload the page.
js-missing|quorvex.js|missing|$start the site did not send quorvex.js (HTTP 404); try again later.
js-cut|quorvex.js|cut|$start quorvex.js arrived damaged; reload the page to fetch it again.
js-network|quorvex.js|network|$start quorvex.js could not be fetched; check the connection and reload the page.
loader-missing|quorvex-data.js|missing|$start the site did not send quorvex-data.js (HTTP 404); try again later.
loader-cut|quorvex-data.js|cut|$start quorvex-data.js arrived damaged; reload the page to fetch it again.
package-missing|quorvex.data|missing|$start the site did not send quorvex.data (HTTP 404); try again later.
package-cut|quorvex.data|cut|$start quorvex.data arrived damaged; reload the page to fetch it again.
package-network|quorvex.data|network|$start quorvex.data could not be fetched; check the connection and reload the page.
no-webassembly|delete window.WebAssembly;|init|This demo needs a browser with WebAssembly, and this one has none; a recent browser will do.
no-canvas|HTMLCanvasElement.prototype.getContext = () => null;|init|This demo needs a canvas to draw into, and this browser gives none; a recent browser will do.
EOF
    $driver faults "$work/faults"
    ;;
  *)
    echo "unknown case $case"
    exit 2
    ;;
esac
