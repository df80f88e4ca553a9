#!/usr/bin/env bash
# scripts/unity-check.sh [BUILD_DIR] [JOBS]
# Parses every batch of the libraries' batched build (KE_UNITY_LIBS, as CI
# builds them) without compiling it, so that a file whose file-local names
# clash with a batch neighbour's shows in minutes rather than in CI. Such a
# file goes into KE_UNITY_LIB_SKIPS (cmake/KeTargets.cmake). Configures
# BUILD_DIR (default build/unity-check) from the test preset; builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/unity-check}; jobs=${2:-$(nproc)}
cmake --preset test -B "$dir" -DKE_UNITY_LIBS=ON -DKE_WERROR=ON -DKE_BENCH=OFF >/dev/null
python3 - "$dir" "$jobs" <<'PY'
import concurrent.futures, json, re, shlex, subprocess, sys
build, jobs = sys.argv[1], int(sys.argv[2])
commands = []
for entry in json.load(open(build + "/compile_commands.json")):
    src = entry["file"]
    # The test programs' batches are built by every tree already.
    if "/Unity/unity_" not in src or "/tests/CMakeFiles/" in src:
        continue
    args = shlex.split(entry["command"])
    if "ccache" in args[0]:
        args = args[1:]
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in ("-o", "-MF", "-MT"):
            skip = True
        elif a not in ("-c", "-MD") and not re.match(r"-(fsanitize|O|g)", a):
            kept.append(a)
    commands.append((src, entry["directory"], kept + ["-fsyntax-only"]))
def parse(item):
    src, cwd, args = item
    r = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    return src, r.returncode, r.stderr
failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for src, status, err in pool.map(parse, commands):
        if status:
            failed += 1
            files = re.findall(r'#include "([^"]+)"', open(src).read())
            errors = [l for l in err.splitlines() if "error:" in l][:5]
            print("unity-check: %s\n  batch: %s\n  %s" % (src, " ".join(files), "\n  ".join(errors)))
print("unity-check: %d of %d batches failed" % (failed, len(commands)))
sys.exit(1 if failed else 0)
PY
