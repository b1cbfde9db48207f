#!/usr/bin/env bash
# Peak memory of a long console run under the engine heap and under the
# system allocator: efscript prints LINES console lines (default 2 million),
# every one kept in the console's log buffer, once from the regular build and
# once from a build with the engine heap routed to the system allocator
# (-DEMBERFALL_SYSTEM_HEAP=ON). Prints each run's peak resident memory and
# their ratio, and fails when the engine heap's peak is more than LIMIT
# (default 2) times the system allocator's.
#
#   bench/logMemory.sh
#
# Environment: BUILD (default build), SYSBUILD (default build-sysheap; built
# with just its efscript when missing), LINES, LIMIT.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
SYSBUILD=${SYSBUILD:-build-sysheap}
LINES=${LINES:-2000000}
LIMIT=${LIMIT:-2}
TIME=/usr/bin/time

die() { echo "logMemory: $*" >&2; exit 1; }
[ -x "$BUILD/tools/efscript" ] || die "$BUILD/tools/efscript is missing: build the project first"
[ -x "$TIME" ] || die "$TIME is missing (install the time package)"
if [ ! -x "$SYSBUILD/tools/efscript" ]; then
  echo "logMemory: building efscript on the system allocator in $SYSBUILD" >&2
  cmake -S . -B "$SYSBUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMBERFALL_SYSTEM_HEAP=ON >/dev/null
  cmake --build "$SYSBUILD" -j4 --target efscript >/dev/null
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/logMemory.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
outer=$(( (LINES + 999) / 1000 ))
cat >"$WORK/lines.cs" <<SCRIPT
function run()
{
   for (%a = 0; %a < $outer; %a++)
      for (%b = 0; %b < 1000; %b++)
         echo("console line " @ %a @ " " @ %b @ " of a long run");
}
run();
quit();
SCRIPT

# peak EXE: peak resident kilobytes of one run.
peak() {
  (cd "$WORK" && "$TIME" -f "%M %e" -o "$WORK/rss" "$1" lines.cs >/dev/null) || die "$1 failed"
  tail -1 "$WORK/rss"
}
read -r engKb engSec < <(peak "$PWD/$BUILD/tools/efscript")
read -r sysKb sysSec < <(peak "$PWD/$SYSBUILD/tools/efscript")
ratio=$(awk -v a="$engKb" -v b="$sysKb" 'BEGIN{printf "%.2f", a / b}')
printf "%d console lines: engine heap peak %.1f MB (%ss), system allocator peak %.1f MB (%ss), ratio %s\n" \
  $((outer * 1000)) "$(awk -v k="$engKb" 'BEGIN{print k/1024}')" "$engSec" \
  "$(awk -v k="$sysKb" 'BEGIN{print k/1024}')" "$sysSec" "$ratio"
awk -v r="$ratio" -v l="$LIMIT" 'BEGIN{exit !(r <= l)}' || die "engine heap peak over ${LIMIT}x the system allocator's"
echo "within ${LIMIT}x"
