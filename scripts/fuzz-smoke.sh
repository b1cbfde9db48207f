#!/usr/bin/env bash
# Runs every fuzz target in a build folder for a bounded time each.
#   scripts/fuzz-smoke.sh <build-dir> <seconds>
set -euo pipefail
dir=${1:-build-asan}
secs=${2:-20}
shopt -s nullglob
count=0
for f in "$dir"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "== $name (${secs}s)"
  "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$work" \
       >"$work.log" 2>&1 || { tail -40 "$work.log"; echo "$name FAILED"; exit 1; }
  grep -E '^#[0-9]+ *DONE' "$work.log" | tail -1 || true
  rm -rf "$work" "$work.log"
  count=$((count + 1))
done
echo "fuzz targets run: $count"
