#!/usr/bin/env bash
# scripts/fuzz.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS each,
# seeded from fuzz/corpus/<target>/ when it exists.
set -euo pipefail
dir=$1; secs=$2
root="$(cd "$(dirname "$0")/.." && pwd)"
# Undefined behaviour is a finding: stop at the first report and show where.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"
# The road target draws pages: the font libraries' caches live until the end, as in the tests.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$root/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen FONTCONFIG_FILE="$root/tests/fonts/fonts.conf"
shopt -s nullglob
for f in "$dir"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  work=$(mktemp -d)
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  echo "fuzz: $name for ${secs}s"
  "$f" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
       -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1 || {
    tail -n 60 "$work/log"; echo "fuzz: $name failed"; exit 1; }
  rm -rf "$work"
done
