#!/usr/bin/env bash
# The commands of the README and of the pages it moves detail to
# (docs/performance.md, docs/testing.md, docs/web.md, docs/inside.md) as written, each from where it
# says to run it, in a temporary copy of the layout they expect: the
# demo-GIF command from the repository root, the recorder's examples and the
# recordings' benchmark script from build/, and every "$ command" of their
# console examples, whose output must be what it shows. Then every path of
# the repository they name must exist.
# usage: readme_examples.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/../support/common.sh"
absolute source="$1" build="$2"
readme=$source/README.md
pages=("$readme" "$source/docs/performance.md" "$source/docs/testing.md" "$source/docs/web.md" "$source/docs/inside.md")

# A repository root: the docs the commands read, and a build/ folder of
# links to the programs and data files.
root=$work/root
mkdir -p "$root/docs" "$root/build"
cp "$source/docs/demo-input.txt" "$root/docs/"
cp -r "$source/tests" "$root/tests"
for f in s3d quorvex-record quorvex-makedata SPHERE2.S3D basics.plt; do ln -s "$build/$f" "$root/build/$f"; done

# blocks KIND [FILE...]: the fenced blocks of one kind ("sh" or "console")
# in FILE (every page when none), each ending in a line "@@".
blocks() {
  local kind=$1
  shift
  [ $# -gt 0 ] || set -- "${pages[@]}"
  awk -v kind="$kind" '$0 == "```" kind {on = 1; next} on && $0 == "```" {on = 0; print "@@"; next} on' "$@"
}

# The demo-GIF command, from the root.
gif_command=$(blocks sh "$readme" | grep '^QUORVEX_DATA=build build/quorvex-record ')
[ -n "$gif_command" ] || fail "no demo-GIF command in the README"
(cd "$root" && bash -c "$gif_command") || fail "from the repository root: $gif_command"
[ -s "$root/docs/demo.gif" ] || fail "the demo-GIF command made no docs/demo.gif"

# The block that starts "cd build", from the root.
recorder=$(blocks sh "$readme" | awk '/^cd build$/ {on = 1} on && /^@@$/ {exit} on')
[ -n "$recorder" ] || fail "no recorder block in the README"
(cd "$root" && bash -euc "$recorder") > /dev/null || fail "the recorder block fails"

# The recordings' benchmark: the script of 3000 frames, from build/.
recordings=$(blocks sh "$source/docs/performance.md" | awk '/^awk / {on = 1} on && /^@@$/ {exit} on')
[ -n "$recordings" ] || fail "no recordings script in docs/performance.md"
(cd "$root/build" && bash -euc "$recordings") > /dev/null || fail "the recordings script fails"
[ -s "$root/build/run.gif" ] || fail "the recordings script made no run.gif"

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

# Every repository path the pages name (a word that starts with one of its
# top folders, in the text or in a command) exists in the source tree.
tops='src|app|platform|tools|tests|scripts|docs|examples|bench|fuzz|cmake|packaging|web|\.ci'
for page in "${pages[@]}"; do
  tr -s ' \t`()[]"\047,;:|' '\n' < "$page" | grep -E "^($tops)/" | grep -v '[<*{]' | sed 's/[.]*$//' | sort -u |
    while read -r path; do
      [ -e "$source/$path" ] || echo "$path"
    done > "$work/missing"
  [ -s "$work/missing" ] && fail "${page#$source/} names what is not there: $(tr '\n' ' ' < "$work/missing")"
done

[ "$failures" -eq 0 ] || exit 1
echo "the commands of the README and its pages work as written, and the paths they name exist"
