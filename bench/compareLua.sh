#!/usr/bin/env bash
# Side-by-side timing of the script host (efscript) against Lua 5.4 on small
# programs of ordinary script work, written once in each language
# (bench/compareLua/<name>.cs and <name>.lua):
#
#   fib       recursive calls (fib(30))
#   calls3    calls with three arguments
#   loop      a numeric loop over local variables
#   globals   reading and writing global variables
#   fields    reading and writing an object's fields
#   methods   method calls on an object
#   arrays    global arrays indexed by number
#   append    appending to a string
#   branches  a while loop with a branch (Collatz step counts)
#
#   bench/compareLua.sh [name ...]
#
# Every program prints one line starting "result:"; the pair must print the
# same line, or the comparison stops with the two lines. Each program runs
# RUNS times (default 5) in each language, the two interleaved within each
# round so a loaded machine slows them alike; the table gives the median
# whole-process wall time of each and the ratio efscript / lua.
#
# Environment: BUILD (build directory, default build), RUNS, EFSCRIPT (the
# host binary, default $BUILD/tools/efscript), LUA (default lua5.4),
# LIMIT (the ratio a program must stay within, default 3).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
RUNS=${RUNS:-5}
EFSCRIPT=${EFSCRIPT:-$PWD/$BUILD/tools/efscript}
LUA=${LUA:-lua5.4}
LIMIT=${LIMIT:-3}
SRC=$PWD/bench/compareLua

die() { echo "compareLua: $*" >&2; exit 1; }
[ -x "$EFSCRIPT" ] || die "$EFSCRIPT is missing: build the project first"
command -v "$LUA" >/dev/null 2>&1 || die "$LUA is missing (./setup.sh installs lua5.4)"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  names=(fib calls3 loop globals fields methods arrays append branches)
fi
for n in "${names[@]}"; do
  [ -f "$SRC/$n.cs" ] && [ -f "$SRC/$n.lua" ] || die "no program named $n"
done

# efscript runs scripts named below its current directory and writes the
# compiled form beside them, so each program is copied into a work folder.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/compareLua.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cp "$SRC"/*.cs "$WORK"/

# run OUTVAR CMD...: one timed run; prints "seconds" and leaves the result
# line in $WORK/result.
run() {
  local t0=$EPOCHREALTIME
  "$@" >"$WORK/out" 2>&1 || { cat "$WORK/out" >&2; die "failed: $*"; }
  local t1=$EPOCHREALTIME
  grep '^result:' "$WORK/out" | tail -1 >"$WORK/result" || true
  awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f\n", b-a}'
}

median() { sort -g | awk '{v[NR]=$1} END{ if (NR%2) print v[(NR+1)/2]; else printf "%.4f\n", (v[NR/2]+v[NR/2+1])/2 }'; }

printf "nproc %s; %s runs each, interleaved; whole-process medians in seconds\n" "$(nproc)" "$RUNS"
printf "%-10s %9s %9s %7s  %s\n" program efscript lua ratio result
worst=0
over=()
for n in "${names[@]}"; do
  : >"$WORK/t.ef"; : >"$WORK/t.lua"
  # One untimed run compiles the script, as a game's second start would find it.
  (cd "$WORK" && "$EFSCRIPT" "$n.cs" >/dev/null 2>&1) || die "$n.cs failed"
  for ((r = 0; r < RUNS; r++)); do
    (cd "$WORK" && run "$EFSCRIPT" "$n.cs") >>"$WORK/t.ef"
    efResult=$(cat "$WORK/result")
    run "$LUA" "$SRC/$n.lua" >>"$WORK/t.lua"
    luaResult=$(cat "$WORK/result")
    [ -n "$efResult" ] || die "$n.cs printed no result line"
    [ "$efResult" = "$luaResult" ] || die "$n: efscript printed '$efResult', lua printed '$luaResult'"
  done
  ef=$(median <"$WORK/t.ef")
  lu=$(median <"$WORK/t.lua")
  ratio=$(awk -v a="$ef" -v b="$lu" 'BEGIN{printf "%.2f", (b > 0 ? a / b : 0)}')
  printf "%-10s %9s %9s %7s  %s\n" "$n" "$ef" "$lu" "$ratio" "${efResult#result: }"
  if awk -v r="$ratio" -v l="$LIMIT" 'BEGIN{exit !(r > l)}'; then over+=("$n"); fi
  worst=$(awk -v r="$ratio" -v w="$worst" 'BEGIN{print (r > w ? r : w)}')
done
if [ ${#over[@]} -eq 0 ]; then
  echo "summary: worst ratio $worst; every program within ${LIMIT}x of lua"
else
  echo "summary: worst ratio $worst; over ${LIMIT}x: ${over[*]}"
fi
