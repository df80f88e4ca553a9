#!/usr/bin/env bash
# Sets up, builds and starts the program on the bundled song.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}"
song="${1:-res/songs/Minuet.mid}"
exec build/release/tools/songtool dump "$song"
