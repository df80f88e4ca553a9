#!/usr/bin/env python3
"""Fails on an include that points up or across the engine's layers.

Reads cmake/layers.txt (the same table CMake builds the libraries from) and
every source file under the layers' folders; an include of a project header
is allowed only from the header's own layer or a layer above it.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()

layers = {}    # library -> (folders, direct deps)
for line in (root / "cmake/layers.txt").read_text().splitlines():
    line = line.split("#", 1)[0].strip()
    if not line:
        continue
    left, _, right = line.partition(":")
    name, *folders = left.split()
    deps = [d.lstrip("?") for d in right.split() if not d.startswith(("Qt6::", "Threads::", "PkgConfig::"))]
    layers[name] = (folders, deps)

def below(name, seen=None):
    seen = set() if seen is None else seen
    for dep in layers[name][1]:
        if dep not in seen:
            seen.add(dep)
            below(dep, seen)
    return seen

owner = {}     # folder -> library
for name, (folders, _) in layers.items():
    for folder in folders:
        owner[folder] = name

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
errors = []
for folder, name in sorted(owner.items()):
    allowed = below(name) | {name}
    for path in sorted((root / folder).glob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for target in include.findall(path.read_text(errors="replace")):
            target_folder = str(pathlib.PurePosixPath(target).parent)
            target_layer = owner.get(target_folder)
            if target_layer is None:
                if target_folder.startswith(("scrivel", "platform", "undo", "app", "tools")):
                    errors.append(f"{path.relative_to(root)}: includes {target}, which no layer holds")
                continue
            if target_layer not in allowed:
                errors.append(f"{path.relative_to(root)} ({name}): includes {target} ({target_layer}), "
                              f"which is not below it")

for e in errors:
    print(e)
if errors:
    print(f"check_layers: {len(errors)} include(s) against the layers")
    sys.exit(1)
