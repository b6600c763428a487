#!/usr/bin/env bash
# The Debian packages in a clean Debian 12 root: debootstrap (minbase,
# bookworm) into ROOT, the packages' dependencies and a compiler installed
# from Debian's archive, then our packages by dpkg; there the demo runs on
# SDL's offscreen driver, the recorder draws the golden frames of
# tests/demo/data, and the draw-shape example builds against libquorvex-dev
# with CMake's find_package and with pkg-config, drawing the same picture.
# Then the packages are purged and the root's file list must be the one
# before they came. ROOT is made afresh (QUORVEX_ROOT_CACHE=FILE.tar keeps
# the fresh root between local runs) and removed at the end.
# usage: scripts/package-check.sh PACKAGES_DIR ROOT
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: scripts/package-check.sh PACKAGES_DIR ROOT" >&2; exit 2; }
packages=$(realpath "$1")
root=$(realpath -m "$2")
mirror=http://deb.debian.org/debian
ours=(quorvex quorvex-tools quorvex-data libquorvex1 libquorvex-dev)

scripts/install-packages.sh debootstrap

# Only /proc is mounted in the root; nothing is removed across a mount.
unmount_all() {
  local m
  for m in $(findmnt -rno TARGET | grep -F "$root/" | sort -r || true); do umount -l "$m"; done
}
clean_up() {
  unmount_all
  rm -rf --one-file-system "$root"
}
trap clean_up EXIT
clean_up

t0=$SECONDS
if [ -n "${QUORVEX_ROOT_CACHE:-}" ] && [ -f "$QUORVEX_ROOT_CACHE" ]; then
  mkdir -p "$root" && tar -xf "$QUORVEX_ROOT_CACHE" -C "$root"
else
  debootstrap --variant=minbase bookworm "$root" "$mirror" > "$root.debootstrap.log" 2>&1 ||
    { tail -n 20 "$root.debootstrap.log" >&2; exit 1; }
  [ -n "${QUORVEX_ROOT_CACHE:-}" ] && tar -cf "$QUORVEX_ROOT_CACHE" -C "$root" .
fi
rm -f "$root.debootstrap.log"
echo "clean root: $((SECONDS - t0)) s"
cat > "$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"  # the programs find their data through /proc/self/exe

in_root() {
  chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin:/usr/games HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# What our packages need from Debian, and what building the example needs.
t0=$SECONDS
needs=$(for deb in "$packages"/*.deb; do dpkg-deb -f "$deb" Depends; dpkg-deb -f "$deb" Pre-Depends; done |
        tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' | grep -v '^$' | sort -u |
        grep -vxF -f <(printf '%s\n' "${ours[@]}") || true)
in_root apt-get -q update > /dev/null
# shellcheck disable=SC2086
in_root apt-get -q -y install --no-install-recommends $needs g++ make cmake pkgconf > "$root/../apt.log" 2>&1 ||
  { tail -n 20 "$root/../apt.log" >&2; exit 1; }
rm -f "$root/../apt.log"
in_root apt-get clean
echo "dependencies installed: $((SECONDS - t0)) s"

# The root's files, but for the package manager's own records, logs,
# caches and the folders the checks work in.
listing() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./root -o -path ./var/lib/dpkg \
     -o -path ./var/lib/apt -o -path ./var/log -o -path ./var/cache \) -prune -o -print | LC_ALL=C sort)
}
listing > "$root/tmp/before.txt"

mkdir -p "$root/tmp/debs"
cp "$packages"/*.deb "$root/tmp/debs/"
in_root sh -c 'dpkg -i /tmp/debs/*.deb' > /dev/null
for p in "${ours[@]}"; do
  in_root dpkg-query -W -f='${Status} ${Package} ${Installed-Size} KiB\n' "$p"
done

failed=0
check() { echo "--- $1"; shift; in_root sh -ec "$*" || { echo "FAILED"; failed=1; }; }

check "the demo runs headless (SDL offscreen) and ends on Ctrl-C" '
  cd /root
  SDL_VIDEODRIVER=offscreen QUORVEX_TRACE=/root/trace.txt timeout --preserve-status -s INT 3 quorvex
  frames=$(grep -vc "^#" /root/trace.txt)
  echo "$frames frames in 3 s"
  [ "$frames" -ge 10 ]'

mkdir -p "$root/root/tests/demo" "$root/root/tests/support"
cp -r tests/demo/data tests/demo/golden_frames.sh "$root/root/tests/demo/"
cp tests/support/common.sh "$root/root/tests/support/"
check "the installed recorder draws the golden frames" \
  'cd /root && tests/demo/golden_frames.sh /usr/bin/quorvex-record tests/demo/data'

check "an example builds against libquorvex-dev with find_package and with pkg-config" '
  cp -r /usr/share/doc/libquorvex-dev/examples /root/examples
  cd /root/examples/draw-shape
  s3d from-obj ../house.obj house.s3d --scale 3 --colour 64
  cmake -S . -B build > cmake.log && cmake --build build > build.log
  build/draw-shape house.s3d /usr/share/quorvex/basics.plt house.ppm
  g++ -std=c++20 draw-shape.cpp $(pkg-config --cflags --libs quorvex) -o draw-shape-pc
  ./draw-shape-pc house.s3d /usr/share/quorvex/basics.plt house-pc.ppm
  cmp house.ppm house-pc.ppm
  echo "both drew $(stat -c %s house.ppm) bytes of house.ppm, the same"
  ldd build/draw-shape | grep -q libquorvex.so.1'

echo "--- purged, nothing left"
names=$(printf '%s\n' "${ours[@]}" "${ours[@]/%/-dbgsym}")
installed=$(in_root dpkg-query -W -f='${Package}\n' | grep -xF "$names" || true)
# shellcheck disable=SC2086
in_root dpkg --purge $installed > /dev/null
left=$(in_root dpkg-query -W -f='${Package}\n' | grep -xF "$names" || true)
[ -z "$left" ] || { echo "still known to dpkg: $left"; failed=1; }
listing > "$root/tmp/after.txt"
if diff "$root/tmp/before.txt" "$root/tmp/after.txt"; then
  echo "the root's $(wc -l < "$root/tmp/after.txt") paths are those before the install"
else
  echo "FAILED: the purge left the root changed (above: < before, > after)"
  failed=1
fi
exit "$failed"
