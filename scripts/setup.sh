#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing;
# with --web also the web edition's toolchain (scripts/setup-web.sh).
# Runs apt-get as root, or through sudo otherwise.
set -euo pipefail
web=false
case ${1:-} in
  "") ;;
  --web) web=true ;;
  *) echo "usage: setup.sh [--web]" >&2; exit 2 ;;
esac

packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libpng-dev libgif-dev libwebp-dev libosmesa6-dev
          xvfb xdotool imagemagick x11-utils libx11-dev
          clang libclang-rt-14-dev python3)

"$(dirname "$0")/install-packages.sh" "${packages[@]}"
if $web; then exec "$(dirname "$0")/setup-web.sh"; fi
