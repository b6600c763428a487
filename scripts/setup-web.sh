#!/usr/bin/env bash
# Installs what the web edition and its browser test need, when missing:
# Debian's Emscripten (with acorn for its optimiser), Chromium, brotli for
# the compressed copies the server sends, and the browser driver of
# tests/web (npm ci; it uses this Chromium, never its own).
# Runs apt-get as root, or through sudo otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten node-acorn chromium python3 brotli)
# Any Node.js with npm will do (the machine's own may not come from Debian).
command -v npm > /dev/null || packages+=(nodejs npm)
scripts/install-packages.sh "${packages[@]}"

if [ ! -d tests/web/node_modules/playwright-core ] || [ tests/web/package-lock.json -nt tests/web/node_modules ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix tests/web --no-audit --no-fund
fi
