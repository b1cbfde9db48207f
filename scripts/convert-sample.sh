#!/usr/bin/env bash
# Converts the sample texture with huebake and writes a preview of every mip
# level with bm8topng, then says where both files are.
#   scripts/convert-sample.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sample=samples/emberTile.png
mkdir -p out
"$build"/tools/huebake "$sample" out/emberTile.bm8
"$build"/tools/bm8topng out/emberTile.bm8 out/emberTile.bm8.png
echo "Converted $sample"
echo "  paletted texture:           $(pwd)/out/emberTile.bm8"
echo "  preview of every mip level: $(pwd)/out/emberTile.bm8.png"
