#!/usr/bin/env bash
# Runs every benchmark program in a folder, one after another, each to its
# end, and fails when any of them failed: a program that ended with an error
# (an abort or a non-zero status) or a benchmark it skipped with an error
# (its JSON record says so). Arguments after the folder go to every program.
set -uo pipefail
bindir=$1
shift
shopt -s nullglob
programs=("$bindir"/bench_*)
if [ ${#programs[@]} -eq 0 ]; then
  echo "no benchmark programs in $bindir"
  exit 1
fi
records=$(mktemp -d)
trap 'rm -rf "$records"' EXIT
failed=()
for program in "${programs[@]}"; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  record="$records/$name.json"
  "$program" --benchmark_out="$record" --benchmark_out_format=json "$@"
  status=$?
  if [ "$status" -ne 0 ]; then
    failed+=("$name (exit status $status)")
  elif grep -q '"error_occurred": true' "$record" 2>/dev/null; then
    failed+=("$name ($(grep -c '"error_occurred": true' "$record") failed runs)")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo
  echo "benchmarks that failed:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
