#!/usr/bin/env bash
# Each public header of the library compiled on its own by every compiler at
# hand, with the warnings a careful consumer turns on made errors: nothing a
# header needs is missing, nothing in it warns, and it is guarded against a
# second inclusion. The templates are instantiated for every element type,
# since their bodies warn only then.
# usage: headers_alone.sh SOURCE_DIR INCLUDE_DIR
set -euo pipefail
src=$1/src
include=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wconversion -Wsign-conversion -Wdouble-promotion -Wfloat-equal
       -Wshadow -Werror -I "$include")
compilers=()
for cxx in g++ clang++; do command -v "$cxx" > /dev/null && compilers+=("$cxx"); done
[ ${#compilers[@]} -gt 0 ] || { echo "no compiler found"; exit 1; }

headers=$(cd "$src" && find . -name '*.h' -not -path './render/fast/*' | sed 's|^\./||' | sort)
cat > "$work/templates.cpp" <<'CPP'
#include <quorvex/quorvex.h>
using namespace quorvex;
template struct quorvex::pointtype<float>;
template struct quorvex::pointtype<int16_t>;
template struct quorvex::pointtype<int32_t>;
template struct quorvex::vectortype<float>;
template struct quorvex::vectortype<int16_t>;
template struct quorvex::vectortype<int32_t>;
float use(vectortype<float> f, vectortype<int16_t> s, vectortype<int32_t> l, pointtype<float> p, pointtype<int16_t> q) {
    p = p - q;
    q = q - p;
    p += f;
    f *= 2.0f;
    s *= 2.0f;
    l *= 2.0f;
    return rel_ang(f, l) + rel_ang(l, f) + rel_ang(s, f) + rel_cos(f, 1.0f, s) + (l * l).length();
}
CPP
failures=0
for cxx in "${compilers[@]}"; do
  for h in $headers; do
    # Twice: the second inclusion must add nothing.
    printf '#include <quorvex/%s>\n#include <quorvex/%s>\n' "$h" "$h" > "$work/one.cpp"
    if ! "$cxx" "${flags[@]}" "$work/one.cpp" 2> "$work/err"; then
      echo "$cxx: $h:"; head -5 "$work/err"; failures=$((failures + 1))
    fi
  done
  if ! "$cxx" "${flags[@]}" "$work/templates.cpp" 2> "$work/err"; then
    echo "$cxx: templates:"; head -5 "$work/err"; failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "$(echo "$headers" | wc -l) headers clean with ${compilers[*]}"
