#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on its seed corpus; fails on a crash.
set -euo pipefail
bindir=$1
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
ran=0
for f in "$bindir"/fuzz_*; do
  name=$(basename "$f"); name=${name#fuzz_}
  work=$(mktemp -d)
  seeds=()
  [ -d "$here/$name/corpus" ] && seeds+=("$here/$name/corpus")
  echo "fuzzing $name for ${seconds}s"
  "$f" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1 || {
    tail -n 60 "$work/log"; echo "fuzz target $name failed"; exit 1; }
  grep -E '^(#[0-9]+ *DONE|Done)' "$work/log" | tail -n 1 || true
  rm -rf "$work"
  ran=$((ran+1))
done
echo "fuzz targets run: $ran"
