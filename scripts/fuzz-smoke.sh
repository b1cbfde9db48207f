#!/usr/bin/env bash
# Runs every fuzz target in a build folder for a bounded time each, as many
# at once as there are cores.
#   scripts/fuzz-smoke.sh <build-dir> <seconds>
set -euo pipefail
dir=${1:-build-asan}
secs=${2:-20}
cd "$(dirname "$0")/.."
# Instrumented frames are several times larger than optimised ones; the
# interpreter's recursion limit is sized for an optimised build's 8 MiB stack.
ulimit -s 131072 2>/dev/null || ulimit -s unlimited 2>/dev/null || true

run_one() {
  f=$1; secs=$2
  name=$(basename "$f")
  corpus="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  # The script readers are also seeded with the script tests and the
  # README's example, kept where they live rather than copied here.
  case "${name#fuzz_}" in
    scriptRun|scriptParse) cp tests/scripts/*.cs examples/hello.cs "$work"/ ;;
  esac
  # fuzz/<name>.options holds extra flags a target needs, on one line.
  extra=""
  [ -f "fuzz/${name#fuzz_}.options" ] && extra=$(cat "fuzz/${name#fuzz_}.options")
  # A target that keeps what its inputs define (-detect_leaks=0) must not be
  # judged by the leak check at exit either.
  asan=${ASAN_OPTIONS:-}
  case " $extra " in *" -detect_leaks=0 "*) asan="${asan:+$asan:}detect_leaks=0" ;; esac
  # shellcheck disable=SC2086
  if ASAN_OPTIONS=$asan "$f" $extra -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$work" \
       >"$work.log" 2>&1; then
    runs=$(grep -E '^stat::number_of_executed_units' "$work.log" | awk '{print $2}')
    echo "$name: ok, ${runs:-?} inputs in ${secs}s"
    rm -rf "$work" "$work.log"
  else
    tail -40 "$work.log"
    echo "$name: FAILED (log kept in $work.log, inputs in $work)"
    return 1
  fi
}
export -f run_one

shopt -s nullglob
targets=()
for f in "$dir"/fuzz/fuzz_*; do
  [ -x "$f" ] && targets+=("$f")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $dir/fuzz"; exit 1; }
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$secs"
echo "fuzz targets run: ${#targets[@]}"
