#!/usr/bin/env bash
# The C++ sources as .clang-format lays them out: a file that clang-format
# would change is named with the first lines it would change. Skipped (77)
# where clang-format 14 is not installed, as other versions lay out
# differently.
# usage: format_check.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
clang-format --version 2> /dev/null | grep -q ' 14\.' || { echo "SKIP: clang-format 14 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' > "$work/files"
else
  find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 > "$work/files"
fi
status=0
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run --Werror "$file" 2> "$work/said"; then
    echo "$file is not laid out as .clang-format says (clang-format -i $file lays it out):"
    head -4 "$work/said"
    status=1
  fi
done < "$work/files"
exit $status
