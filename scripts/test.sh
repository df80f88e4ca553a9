#!/usr/bin/env bash
# scripts/test.sh [--unit]
# Sets up, builds one clang tree with AddressSanitizer and
# UndefinedBehaviorSanitizer holding the tests, the benchmarks and the
# libFuzzer targets, and runs every unit and end-to-end test; then runs the
# layout worker's and the score's tests under ThreadSanitizer (GCC); then runs
# each fuzz target of the first tree for FUZZ_SECONDS (default 20). The unit
# tests come first so that a plain fault shows in seconds, not after the
# fuzzing. One sanitizer tree for tests and fuzzing keeps a cold 2-core run
# well inside CI's time.
#   --unit   only the sanitizer builds and their tests
# With CI=true (or KE_WERROR=ON) a warning in the project's own code fails the
# build. JOBS sets the build and test parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

unit_only=0
case "${1:-}" in
  "") ;;
  --unit) unit_only=1 ;;
  *) echo "usage: scripts/test.sh [--unit]" >&2; exit 2 ;;
esac

scripts/setup.sh
jobs="${JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Depend mode takes a file's headers from the compiler's own dependency list:
# a miss, as every file is on a cold cache, skips a preprocessor run of its own.
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
export QT_QPA_PLATFORM=offscreen
werror="${KE_WERROR:-OFF}"
[ "${CI:-}" = true ] && werror=ON
# The three build trees' objects fit in 2 GB of cache; more only fills a CI disk.
[ "${CI:-}" = true ] && export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-2G}"

# The presets in CMakePresets.json name the build trees (build/test, build/fuzz).
# A CI machine's disk can be short: say what there is, and drop each build
# tree once its tests have passed (a clean clone needs none of them again).
df -h . | tail -n 1
drop_tree() { if [ "${CI:-}" = true ]; then rm -rf "$1"; fi; }

cmake --preset test -DKE_WERROR="$werror" >/dev/null
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"

# The worker and the user-interface thread share the score's pages and events:
# its tests again under ThreadSanitizer (the preset builds only those two).
# Warnings are the other builds' concern: an optimised build adds false ones.
cmake --preset tsan -DKE_WERROR=OFF >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"
drop_tree build/tsan
if ((unit_only)); then exit 0; fi

scripts/fuzz.sh build/test "${FUZZ_SECONDS:-20}"
drop_tree build/test
