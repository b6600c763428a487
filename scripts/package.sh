#!/usr/bin/env bash
# The Debian packages behind `make package`: the tree's files (those git
# knows, committed or not) copied into OUT/work/quorvex-VERSION, built
# there by dpkg-buildpackage (source and binaries, unsigned), and checked
# by lintian; the menu entry and the AppStream file by their validators.
# dpkg-buildpackage writes beside the tree it builds, so everything stays
# inside OUT: the .deb files, the .changes file and lintian.log end up in
# OUT itself. Installs what it needs when missing.
# usage: scripts/package.sh [OUT] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/package}")
jobs=${2:-$(nproc)}

scripts/install-packages.sh build-essential debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream cmake pkgconf \
  libpng-dev libwebp-dev libsdl2-dev libx11-dev libgtest-dev libgmock-dev libgif-dev python3

version=$(sed -n 's/^project(quorvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$changelog_version" != "$version" ]; then
  echo "package: debian/changelog is at $changelog_version, the project at $version: add a changelog entry (dch -v $version)" >&2
  exit 1
fi

metainfo=packaging/org.quorvex.quorvex.metainfo.xml
grep -q "<release version=\"$version\"" "$metainfo" ||
  { echo "package: $metainfo has no <release> for $version: add one" >&2; exit 1; }
# The menu entry and the AppStream description, as software centres read them.
desktop-file-validate packaging/quorvex.desktop
appstreamcli validate --strict --no-net --pedantic "$metainfo"

rm -rf "$out"
tree=$out/work/quorvex-$version
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"
done | tar --null -T - -cf - | tar -xf - -C "$tree"

(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc) > "$out/build.log" 2>&1 || {
  echo "package: dpkg-buildpackage failed; the last lines of $out/build.log:" >&2
  tail -n 40 "$out/build.log" >&2
  exit 1
}
mv "$out"/work/*.deb "$out"/work/*.ddeb "$out"/work/*.changes "$out"/work/*.buildinfo "$out"/work/*.dsc \
  "$out"/work/*.tar.* "$out"/ 2>/dev/null || true
rm -rf "$out/work"

# Every tag, info and overridden ones too, is shown; an error or a warning
# fails. lintian is run as nobody where it can read the packages so: it
# asks not to be run as root.
changes=$(echo "$out"/quorvex_"$version"_*.changes)
as_user=()
if [ "$(id -u)" -eq 0 ] && setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups test -r "$changes" 2> /dev/null; then
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME=/tmp)
fi
"${as_user[@]}" lintian --info --display-info --show-overrides --fail-on error,warning "$changes" \
  > "$out/lintian.log" 2>&1 && lint=0 || lint=$?
cat "$out/lintian.log"
ls -l "$out"/*.deb
[ "$lint" -eq 0 ] || { echo "package: lintian found errors or warnings" >&2; exit 1; }
echo "packages in $out"
