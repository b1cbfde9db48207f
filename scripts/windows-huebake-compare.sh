#!/usr/bin/env bash
# Converts the same textures with the Linux huebake and the Windows
# huebake.exe (under Wine) and requires byte-identical .bm8 files, the same
# messages (line ends aside) and the same exit status for every one: the
# generated benchmark textures (texgen: photo and flat, RGB and RGBA, 256 to
# 1024 squared) and every PNG of the PNG suite; and the same refusals of a
# missing input, a directory as input and an output in a missing directory.
#   scripts/windows-huebake-compare.sh <linux build> <huebake.exe> <pngsuite dir> <work dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux=$1 exe=$2 suite=$3 work=$4

for f in "$linux/tools/huebake" "$linux/tools/texgen"; do
  [ -x "$f" ] || { echo "missing $f: build the Linux tree first (./setup.sh)" >&2; exit 1; }
done
[ -f "$exe" ] || { echo "missing $exe" >&2; exit 1; }
[ -d "$suite" ] || { echo "missing the PNG suite at $suite" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/in" "$work/linux" "$work/windows"
inputs=()
for size in 256 512 1024; do
  for style in photo flat; do
    for ch in rgb rgba; do
      f=$work/in/$style$size$ch.png
      "$linux/tools/texgen" "$f" "$size" "$style" "$ch" >/dev/null
      inputs+=("$f")
    done
  done
done
count=$(ls "$suite"/*.png | wc -l)
[ "$count" -gt 0 ] || { echo "no PNG files in $suite" >&2; exit 1; }
inputs+=("$suite"/*.png)

# run <side> <program...>: converts every input, keeping output, messages and status.
convert() {
  local side=$1; shift
  for in in "${inputs[@]}"; do
    local name; name=$(basename "$in" .png)
    local status=0
    "$@" "$in" "$work/$side/$name.bm8" >"$work/$side/$name.txt" 2>&1 || status=$?
    tr -d '\r' <"$work/$side/$name.txt" >"$work/$side/$name.msg"
    echo "status $status" >>"$work/$side/$name.msg"
  done
}
convert linux "$linux/tools/huebake"
convert windows "$here/wine-run.sh" "$exe"

failed=0 written=0
for in in "${inputs[@]}"; do
  name=$(basename "$in" .png)
  if ! cmp -s "$work/linux/$name.msg" "$work/windows/$name.msg"; then
    echo "FAIL $name: messages or status differ"; diff "$work/linux/$name.msg" "$work/windows/$name.msg" || true
    failed=$((failed + 1)); continue
  fi
  if [ -f "$work/linux/$name.bm8" ] || [ -f "$work/windows/$name.bm8" ]; then
    if ! cmp "$work/linux/$name.bm8" "$work/windows/$name.bm8"; then
      echo "FAIL $name: the .bm8 files differ"; failed=$((failed + 1)); continue
    fi
    written=$((written + 1))
  fi
done
# refusal <name> <input> <output>: both refuse alike, and neither writes.
refusal() {
  local name=$1 in=$2 out=$3 side
  for side in linux windows; do
    local status=0 prog=("$linux/tools/huebake")
    [ $side = windows ] && prog=("$here/wine-run.sh" "$exe")
    "${prog[@]}" "$in" "$out" 2>&1 | tr -d '\r' >"$work/$side/$name.msg" || true
    "${prog[@]}" "$in" "$out" >/dev/null 2>&1 || status=$?
    echo "status $status" >>"$work/$side/$name.msg"
  done
  if ! cmp -s "$work/linux/$name.msg" "$work/windows/$name.msg" || [ -e "$out" ]; then
    echo "FAIL refusal $name"; diff "$work/linux/$name.msg" "$work/windows/$name.msg" || true
    failed=$((failed + 1))
  fi
}
refusal missingInput "$work/in/none.png" "$work/none.bm8"
refusal directoryInput "$work/in" "$work/dir.bm8"
refusal missingOutputDir "${inputs[0]}" "$work/no/such/dir/out.bm8"

# A device as the output is written in place on both hosts.
for side in linux windows; do
  status=0 prog=("$linux/tools/huebake") null=/dev/null
  [ $side = windows ] && prog=("$here/wine-run.sh" "$exe") null=NUL
  "${prog[@]}" "${inputs[0]}" "$null" 2>&1 | tr -d '\r' >"$work/$side/device.msg" || status=$?
  echo "status $status" >>"$work/$side/device.msg"
done
if ! cmp -s "$work/linux/device.msg" "$work/windows/device.msg" || ! grep -qx "status 0" "$work/windows/device.msg" ||
   [ ! -c /dev/null ]; then
  echo "FAIL device output"; diff "$work/linux/device.msg" "$work/windows/device.msg" || true
  failed=$((failed + 1))
fi

echo "${#inputs[@]} textures, $written .bm8 files identical, $((${#inputs[@]} - written)) refused alike, $failed differences"
[ "$failed" -eq 0 ] && [ "$written" -ge 12 ]
