#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on its seed corpus, as many at
# once as there are processors (each target is one process on one thread);
# fails on a crash, with the end of that target's log.
set -euo pipefail
bindir=$1
seconds=${2:-20}
jobs=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
targets=("$bindir"/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $bindir"
  exit 1
fi
logs=$(mktemp -d)
failed=0
# A failed run keeps its crashing input (the artifact) and log for a look.
trap '[ "$failed" -eq 0 ] && rm -rf "$logs"' EXIT

run_one() {
  local f=$1 name work
  name=$(basename "$f"); name=${name#fuzz_}
  work="$logs/$name"
  mkdir -p "$work/corpus"
  local seeds=()
  [ -d "$here/$name/corpus" ] && seeds+=("$here/$name/corpus")
  if "$f" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$work/" \
      "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1; then
    echo "fuzzed $name for ${seconds}s: $(grep -E '^(#[0-9]+ *DONE|Done)' "$work/log" | tail -n 1 || true)"
  else
    tail -n 60 "$work/log"
    echo "fuzz target $name failed; its log and input are in $work"
    return 1
  fi
}

running=0
pids=()
for f in "${targets[@]}"; do
  run_one "$f" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
echo "fuzz targets run: ${#targets[@]}"
exit "$failed"
