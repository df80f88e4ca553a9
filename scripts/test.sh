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

# Each stage says how long it took, for CI's time budget.
stage_start=$SECONDS
stage() {
  echo "test.sh: $1 took $((SECONDS - stage_start)) s (total $SECONDS s)"
  stage_start=$SECONDS
}

scripts/setup.sh
stage setup
jobs="${JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Depend mode takes a file's headers from the compiler's own dependency list:
# a miss, as every file is on a cold cache, skips a preprocessor run of its own.
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
export QT_QPA_PLATFORM=offscreen
werror="${KE_WERROR:-OFF}"
[ "${CI:-}" = true ] && werror=ON
# A cold CI build compiles the libraries' files in batches (KE_UNITY_LIBS):
# half the compile time; a tree rebuilt file by file keeps them apart.
unity="${KE_UNITY_LIBS:-OFF}"
[ "${CI:-}" = true ] && unity=ON
# No test runs a benchmark, and their figures from a sanitizer build mean
# nothing: CI leaves them to the bench preset's optimised tree.
bench="${KE_BENCH:-ON}"
[ "${CI:-}" = true ] && bench=OFF
# The three build trees' objects fit in 2 GB of cache; more only fills a CI disk.
[ "${CI:-}" = true ] && export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-2G}"

# The presets in CMakePresets.json name the build trees (build/test, build/fuzz).
# A CI machine's disk can be short: say what there is, and drop each build
# tree once its tests have passed (a clean clone needs none of them again).
df -h . | tail -n 1
drop_tree() { if [ "${CI:-}" = true ]; then rm -rf "$1"; fi; }

cmake --preset test -DKE_WERROR="$werror" -DKE_UNITY_LIBS="$unity" -DKE_BENCH="$bench" >/dev/null
cmake --build --preset test -j "$jobs"
stage "sanitizer build"
# CI shows only the end of a long log: on a failure, end it with each failing
# case and the lines that say why.
failed_cases() {
  local log="$1/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  echo "test.sh: failing cases in $1:"
  grep -E -A12 '^[^ ]*:[0-9]+: Failure|^\[  FAILED  \]' "$log" | grep -v '^This plugin' | tail -n 120
}
ctest --preset test -j "$jobs" || { failed_cases build/test; exit 1; }
stage "sanitizer tests"

# The worker and the user-interface thread share the score's pages and events:
# its tests again under ThreadSanitizer (the preset builds only those two).
# Warnings are the other builds' concern: an optimised build adds false ones.
cmake --preset tsan -DKE_WERROR=OFF -DKE_UNITY_LIBS="$unity" >/dev/null
cmake --build --preset tsan -j "$jobs"
stage "thread build"
ctest --preset tsan -j "$jobs" || { failed_cases build/tsan; exit 1; }
stage "thread tests"
drop_tree build/tsan
if ((unit_only)); then exit 0; fi

scripts/fuzz.sh build/test "${FUZZ_SECONDS:-20}" "$jobs"
stage fuzzing
drop_tree build/test
