#!/usr/bin/env python3
"""Checks that the source tree's includes run the way the floors are meant to.

usage: layout_check.py ROOT          check the tree at ROOT
       layout_check.py --self-test   check that every rule catches a tree that breaks it

Every #include of the project's C++ files is resolved to a project file where
it names one. A file of the library (src/) includes nothing outside it; a
backend (platform/) never includes the demo (app/); the two renderers
(src/render/plain, src/render/fast) never include each other; only the
library's render folder, the tests, the benchmarks and the fuzz targets name
plain:: or fast::; no circle of includes exists; no program's entry point
(main, or the web edition's quorvex_web_run) is defined in a backend; a
processor's vector instructions (its intrinsics headers) are used in the
fast renderer only, and in the few files named below with their reason.
Each fault is one line, FILE:LINE: what is wrong; the exit status is 1 when
any was found.
"""
import os
import re
import sys
import tempfile

SOURCE_SUFFIXES = (".cpp", ".cc", ".h", ".hpp", ".inc")
FOLDERS = ("src", "app", "platform", "tools", "tests", "bench", "fuzz", "examples", "web")
# Folders searched for a quoted include after the including file's own.
SEARCH_PATH = ("", "tests/support", "fuzz", "tools")
RENDERER_NAMES_ALLOWED = ("src/render/", "tests/", "bench/", "fuzz/")

SIMD_HEADER = re.compile(r"^(?:[a-z]*mmintrin|arm_neon|arm_sve|wasm_simd128)\.h$")
SIMD_ALLOWED = {
    "src/render/fast/": "the fast renderer",
    "app/helper_thread.cpp": "a pause in a spin loop",
    "platform/sdl/stream_copy.h": "stores past the cache, with the plain copy built and tested beside them",
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
RENDERER_NAME = re.compile(r"\b(plain|fast)::")
ENTRY = re.compile(r"\b(?:int|auto)\s+main\s*\(|\bquorvex_web_run\s*\([^;{]*\)\s*\{")


def project_files(root):
    for top in FOLDERS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def without_comments_and_strings(text):
    """The text with comments and string/character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def resolve(root, including, bracket, name, known):
    """The project file an include names, or None (a system header)."""
    if bracket == "<":
        if name.startswith("quorvex/"):
            path = "src/" + name[len("quorvex/"):]
            return path if path in known else None
        return None
    here = os.path.dirname(including)
    for base in (here,) + SEARCH_PATH:
        path = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if path in known:
            return path
    return None


def floor(path):
    return path.split("/", 1)[0]


def check(root):
    files = list(project_files(root))
    known = set(files)
    faults = []
    edges = {f: [] for f in files}  # file -> [(included file, line)]

    for f in files:
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            bracket, name = m.groups()
            target = resolve(root, f, bracket, name, known)
            if bracket == '"' and target is None:
                faults.append(f"{f}:{number}: includes \"{name}\", which is no file of the project")
                continue
            if bracket == "<" and SIMD_HEADER.match(name) and not f.startswith(tuple(SIMD_ALLOWED)):
                faults.append(f"{f}:{number}: includes <{name}>: vector instructions belong in the fast renderer")
            if target is None:
                continue
            edges[f].append((target, number))
            if floor(f) == "src" and floor(target) != "src":
                faults.append(f"{f}:{number}: the library includes {target} ({floor(target)}/ is not part of it)")
            if floor(f) == "platform" and floor(target) == "app":
                faults.append(f"{f}:{number}: a backend includes the demo's {target}")
            for a, b in (("src/render/plain/", "src/render/fast/"), ("src/render/fast/", "src/render/plain/")):
                if f.startswith(a) and target.startswith(b):
                    faults.append(f"{f}:{number}: one renderer includes the other's {target}")
        code = without_comments_and_strings(text)
        for number, line in enumerate(code.splitlines(), 1):
            if not f.startswith(RENDERER_NAMES_ALLOWED):
                m = RENDERER_NAME.search(line)
                if m:
                    faults.append(f"{f}:{number}: names {m.group(0)} (only the renderers, tests, benchmarks and "
                                  "fuzz targets choose a renderer by name)")
            if floor(f) == "platform" and ENTRY.search(line):
                faults.append(f"{f}:{number}: a program's entry point is defined in a backend")

    # Circles: a depth-first walk; an include back to a file on the walk's
    # path closes one.
    state = {}  # absent: not seen, 1: on the path, 2: done
    reported = set()
    for start in files:
        if start in state:
            continue
        path, lines = [start], []
        state[start] = 1
        stack = [iter(edges[start])]
        while stack:
            step = next(stack[-1], None)
            if step is None:
                state[path.pop()] = 2
                stack.pop()
                if lines:
                    lines.pop()
                continue
            target, number = step
            if state.get(target) == 1:
                at = path.index(target)
                circle = path[at:] + [target]
                key = frozenset(circle)
                if key not in reported:
                    reported.add(key)
                    where = path[-1] + ":" + str(number)
                    faults.append(f"{where}: a circle of includes: {' -> '.join(circle)}")
            elif target not in state:
                state[target] = 1
                path.append(target)
                lines.append(number)
                stack.append(iter(edges[target]))
    return faults


def self_test():
    """Each rule against a small tree that breaks it, and a tree that breaks none."""
    cases = {
        "clean": ({"src/a.h": "#pragma once\n", "src/a.cpp": '#include <quorvex/a.h>\n#include <vector>\n',
                   "app/main.cpp": '#include "platform/p.h"\nint main() { return plain_mode; }\n',
                   "platform/p.h": "// plain:: in a comment, \"fast::\" in text\nconst char* s = \"fast::\";\n",
                   "tests/t.cpp": "int x = quorvex::fast::y;\n"}, None),
        "library up": ({"src/a.cpp": '#include "app/q.h"\n', "app/q.h": ""}, "src/a.cpp:1: the library includes app/q.h"),
        "library to tools": ({"src/a.cpp": '\n#include "tools/o.h"\n', "tools/o.h": ""}, "src/a.cpp:2: the library"),
        "backend to demo": ({"platform/web/w.cpp": '#include "app/q.h"\n', "app/q.h": ""},
                            "platform/web/w.cpp:1: a backend includes"),
        "plain to fast": ({"src/render/plain/p.cpp": "#include <quorvex/render/fast/f.h>\n",
                           "src/render/fast/f.h": ""}, "src/render/plain/p.cpp:1: one renderer includes"),
        "fast to plain": ({"src/render/fast/f.cpp": "#include <quorvex/render/plain/p.h>\n",
                           "src/render/plain/p.h": ""}, "src/render/fast/f.cpp:1: one renderer includes"),
        "renderer named": ({"app/q.cpp": "void f() {\n  quorvex::plain::draw();\n}\n"}, "app/q.cpp:2: names plain::"),
        "circle": ({"app/a.h": '#include "app/b.h"\n', "app/b.h": '#include "c.h"\n', "app/c.h": '#include "a.h"\n'},
                   "a circle of includes: app/"),
        "main in a backend": ({"platform/sdl/s.cpp": "int main(int, char**) { return 0; }\n"},
                              "platform/sdl/s.cpp:1: a program's entry point"),
        "web entry in a backend": ({"platform/web/w.cpp": 'extern "C" int quorvex_web_run(const char* s) { return 0; }\n'},
                                   "platform/web/w.cpp:1: a program's entry point"),
        "intrinsics outside the fast wing": ({"src/render/buffers.cpp": "#include <emmintrin.h>\n",
                                              "src/render/fast/merge.h": "#include <emmintrin.h>\n"},
                                             "src/render/buffers.cpp:1: includes <emmintrin.h>"),
        "unknown quoted include": ({"app/a.cpp": '#include "nowhere.h"\n'}, "app/a.cpp:1: includes \"nowhere.h\""),
    }
    failed = 0
    for name, (tree, expected) in cases.items():
        with tempfile.TemporaryDirectory() as root:
            for path, text in tree.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as handle:
                    handle.write(text)
            faults = check(root)
        ok = (not faults) if expected is None else any(f.startswith(expected) or expected in f for f in faults)
        if expected is not None and len(faults) != 1:
            ok = False
        if not ok:
            failed += 1
            print(f"self-test {name}: expected {expected or 'no fault'}, got {faults}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: layout_check.py ROOT | --self-test", file=sys.stderr)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    print(f"{len(faults)} faults in the includes" if faults else "the includes run the way the floors are meant to")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
