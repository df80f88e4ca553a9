#!/usr/bin/env bash
# scripts/unity-table.sh BUILD_DIR
# Writes cmake/unity-lean.txt, which sorts the engine layers' files for
# batched builds (KE_UNITY_LIBS): "lean" for each file whose object songtool's
# lean program links, "rest" for every other. A batch holds files of one kind
# only, so songtool links no batch that brings in code it never called (and
# with it Qt). BUILD_DIR is a tree built without KE_UNITY_LIBS, with songtool
# linked; the script links songtool once more, to a scratch file, tracing
# which archive members the linker takes. Run it again when an engine file is
# added (a file the table does not name is compiled on its own) or when
# Songtool.DumpAndConvertLoadNoQtLibraries fails in a batched build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(cd "${1:?usage: scripts/unity-table.sh BUILD_DIR}" && pwd)"
grep -q '^KE_UNITY_LIBS:BOOL=ON' "$dir/CMakeCache.txt" &&
  { echo "unity-table: $dir batches its libraries; use a tree without KE_UNITY_LIBS" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 - "$root" "$dir" "$scratch" <<'PY'
import glob, os, re, shlex, subprocess, sys
root, build, scratch = sys.argv[1:]
text = open(os.path.join(build, "build.ninja")).read().replace("$\n", "")
m = re.search(r"^build tools/songtool: (\S+) ([^|\n]*)(?:\|[^\n]*)?\n((?:[ \t]+[^\n]*\n)*)", text, re.M)
if not m:
    sys.exit("unity-table: no songtool link in %s/build.ninja" % build)
vars = dict(re.match(r"\s*(\w+) = ?(.*)", l).groups() for l in m.group(3).splitlines() if "=" in l)
cxx = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", open(os.path.join(build, "CMakeCache.txt")).read(), re.M).group(1)
cmd = ([cxx] + shlex.split(vars.get("FLAGS", "")) + shlex.split(vars.get("LINK_FLAGS", "")) +
       shlex.split(m.group(2)) + ["-o", os.path.join(scratch, "songtool")] +
       shlex.split(vars.get("LINK_PATH", "")) + shlex.split(vars.get("LINK_LIBRARIES", "")) + ["-Wl,--trace"])
out = subprocess.run(cmd, cwd=build, capture_output=True, text=True)
if out.returncode:
    sys.exit("unity-table: the traced link failed:\n" + out.stderr[-3000:])
linked = set()
for line in out.stdout.splitlines():
    t = re.search(r"\((?:.*/)?CMakeFiles/[^/]+\.dir/(.*)\.o\)$", line)
    if t:
        linked.add(t.group(1))
if not linked:
    sys.exit("unity-table: the trace named no archive member")
# The engine's layers, as cmake/layers.txt lists them; the application's
# libraries batch without a table.
rows = []
for line in open(os.path.join(root, "cmake/layers.txt")):
    line = line.split("#")[0].strip()
    if not line:
        continue
    left = line.split(":", 1)[0].split()
    if left[0].startswith("app_"):
        continue
    for folder in left[1:]:
        for f in sorted(glob.glob(os.path.join(root, folder, "*.cpp"))):
            rel = os.path.relpath(f, root)
            rows.append(("lean" if rel in linked else "rest", rel))
with open(os.path.join(root, "cmake/unity-lean.txt"), "w") as f:
    f.write("# Written by scripts/unity-table.sh: each engine file's batch kind, \"lean\" where\n"
            "# songtool's lean program links its object. Files not named here compile alone.\n")
    for kind, rel in rows:
        f.write("%s %s\n" % (kind, rel))
print("unity-table: %d lean and %d other files" % (sum(k == "lean" for k, _ in rows),
                                                   sum(k == "rest" for k, _ in rows)))
PY
