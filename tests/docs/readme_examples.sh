#!/usr/bin/env bash
# The README's commands as written, each from where it says to run it, in a
# temporary copy of the layout they expect: the demo-GIF command from the
# repository root, the recorder's examples from build/, and every
# "$ command" of its console examples, whose output must be what it shows.
# usage: readme_examples.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute source="$1" build="$2"
readme=$source/README.md

# A repository root: the docs the commands read, and a build/ folder of
# links to the programs and data files.
root=$work/root
mkdir -p "$root/docs" "$root/build"
cp "$source/docs/demo-input.txt" "$root/docs/"
cp -r "$source/tests" "$root/tests"
for f in s3d quorvex-record quorvex-makedata SPHERE2.S3D basics.plt; do ln -s "$build/$f" "$root/build/$f"; done

# The fenced blocks of one kind ("sh" or "console"), each ending in a line "@@".
blocks() { awk -v kind="$1" '$0 == "```" kind {on = 1; next} on && $0 == "```" {on = 0; print "@@"; next} on' "$readme"; }

# The demo-GIF command, from the root.
gif_command=$(blocks sh | grep '^QUORVEX_DATA=build build/quorvex-record ')
[ -n "$gif_command" ] || fail "no demo-GIF command in the README"
(cd "$root" && bash -c "$gif_command") || fail "from the repository root: $gif_command"
[ -s "$root/docs/demo.gif" ] || fail "the demo-GIF command made no docs/demo.gif"

# The block that starts "cd build", from the root.
recorder=$(blocks sh | awk '/^cd build$/ {on = 1} on && /^@@$/ {exit} on')
[ -n "$recorder" ] || fail "no recorder block in the README"
(cd "$root" && bash -euc "$recorder") > /dev/null || fail "the recorder block fails"

# The console examples: each "$ " line run in one folder with the tools
# on the PATH; what follows it, up to the next command, is its output.
mkdir "$work/console"
blocks console | awk -v out="$work/console" '
  /^@@$/ {next}
  /^\$ / {n++; print substr($0, 3) > (out "/" n ".cmd"); printf "" > (out "/" n ".want"); next}
  {print >> (out "/" n ".want")}'
for cmd in $(ls "$work/console"/*.cmd | sort -V); do
  want=${cmd%.cmd}.want
  got=$(cd "$work/console" && PATH="$build:$PATH" bash -c "$(cat "$cmd")" 2>&1)
  [ "$got" = "$(cat "$want")" ] || fail "\$ $(cat "$cmd")
  shows:
$(cat "$want")
  gives:
$got"
done

[ "$failures" -eq 0 ] || exit 1
echo "the README's commands work as written"
