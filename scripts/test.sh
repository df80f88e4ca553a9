#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test, then runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKE_SANITIZE=ON -DKE_TESTS=ON -DKE_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DKE_FUZZ=ON -DKE_TESTS=OFF >/dev/null
cmake --build build/fuzz -j "$jobs"
scripts/fuzz.sh build/fuzz "${FUZZ_SECONDS:-20}"

cd build/test
ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs"
