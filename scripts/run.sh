#!/usr/bin/env bash
# Sets up, builds and starts the program on the bundled song (or the file
# given), its first page shown. Without a display the song's pages go to a
# PDF file instead, and its path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" --target cantrix songtool
song="${1:-res/songs/Minuet.mid}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  name="$(basename "${song%.*}")"
  pdf="$PWD/build/release/$name.pdf"
  echo "run: no display (DISPLAY and WAYLAND_DISPLAY are empty); writing the pages of $song to a PDF file instead."
  build/release/tools/songtool convert "$song" "$pdf"
  echo "$pdf"
  exit 0
fi
exec build/release/app/cantrix "$song"
