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
          libsdl2-dev libpng-dev libgif-dev libosmesa6-dev
          xvfb xdotool imagemagick x11-utils libx11-dev
          clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if $web; then exec "$(dirname "$0")/setup-web.sh"; fi
