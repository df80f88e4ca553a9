#!/usr/bin/env bash
# scripts/fuzz.sh BUILD_DIR SECONDS [JOBS]: runs every fuzz target for SECONDS
# each, seeded from fuzz/corpus/<target>/ when it exists. A target runs on one
# core for its SECONDS whatever else runs, so JOBS of them (default: every
# core) run side by side: each gets the same core-seconds in a fraction of
# the wall time.
set -euo pipefail
dir=$1; secs=$2; jobs=${3:-$(nproc)}
root="$(cd "$(dirname "$0")/.." && pwd)"
# Undefined behaviour is a finding: stop at the first report and show where.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"
# The road target draws pages: the font libraries' caches live until the end, as in the tests.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$root/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen FONTCONFIG_FILE="$root/tests/fonts/fonts.conf"
failed=$(mktemp -d)
trap 'rm -rf "$failed"' EXIT
run_target() {
  local f=$1 name work
  name=$(basename "$f")
  work=$(mktemp -d)
  local seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  if "$f" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
          -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1; then
    rm -rf "$work"
  else
    # One report at a time, whole, however the targets finish.
    { tail -n 60 "$work/log"; echo "fuzz: $name failed"; } | flock "$failed" cat
    touch "$failed/$name"
  fi
}
shopt -s nullglob
for f in "$dir"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  echo "fuzz: $(basename "$f") for ${secs}s"
  run_target "$f" &
done
wait
if [ -n "$(ls "$failed")" ]; then
  echo "fuzz: failed: $(ls "$failed" | tr '\n' ' ')"
  exit 1
fi
