#!/usr/bin/env bash
# Sets up, builds and starts the program on the bundled song.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKE_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
song="${1:-res/songs/Minuet.mid}"
exec build/release/tools/songtool dump "$song"
