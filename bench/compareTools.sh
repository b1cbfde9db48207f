#!/usr/bin/env bash
# Side-by-side comparison of huebake with two 256-colour reducers run as black
# boxes: ImageMagick (`convert in.png +dither -colors 256 out.png`) and
# pngquant (`pngquant --nofs 256`, one thread, at its default speed and again
# at --speed 10, and at its default speed with all its threads).
#
#   bench/compareTools.sh [extra.png ...]
#
# Textures: the generated set (photo-like and flat-coloured, RGB and RGBA, at
# 256, 512 and 1024 squared) plus any PNG files given. Every tool runs on
# every texture once unmeasured, then RUNS times (default 5), the tools
# interleaved within each round so a loaded machine slows them alike. Per
# texture it prints the median wall time of each tool, the ratio of
# huebake's median to each other's, huebake's spread (its slowest run over
# its fastest), each tool's peak resident memory (largest over the runs),
# and each result's PSNR against the original (huebake's through bm8topng
# --level0). huebake uses its default threads (HUEBAKE_THREADS=1 in the
# environment keeps it on one). The floor column is the same spread for a
# loop of plain arithmetic (awk) about as long as huebake's run, timed the
# same way in the same rounds: what the machine alone does to a process of
# that length, so a spread near the floor is the machine's, not huebake's.
#
# Environment: BUILD (build directory, default build), RUNS, HUEBAKE (the
# huebake binary, default $BUILD/tools/huebake), KEEP=1 keeps the work folder.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
RUNS=${RUNS:-5}
HUEBAKE=${HUEBAKE:-$BUILD/tools/huebake}
TEXGEN=$BUILD/tools/texgen
BM8TOPNG=$BUILD/tools/bm8topng
TIME=/usr/bin/time

die() { echo "compareTools: $*" >&2; exit 1; }
for exe in "$HUEBAKE" "$TEXGEN" "$BM8TOPNG"; do
  [ -x "$exe" ] || die "$exe is missing: build the project first (./setup.sh)"
done
[ -x "$TIME" ] || die "$TIME is missing (install the time package)"
# ImageMagick's own binaries, by their versioned names first, so a wrapper of
# the same name earlier on the path is not what gets measured.
IM=""
for c in magick convert-im6.q16 /usr/bin/convert convert; do
  if command -v "$c" >/dev/null 2>&1; then IM=$(command -v "$c"); break; fi
done
[ -n "$IM" ] || die "ImageMagick is missing (./setup.sh installs it)"
[ "$(basename "$IM")" = magick ] && IM="$IM convert"
COMPARE=""
for c in compare-im6.q16 /usr/bin/compare compare; do
  if command -v "$c" >/dev/null 2>&1; then COMPARE=$(command -v "$c"); break; fi
done
[ -n "$COMPARE" ] || die "ImageMagick's compare is missing"
command -v pngquant >/dev/null 2>&1 || die "pngquant is missing (./setup.sh installs it)"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/compareTools.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$WORK"' EXIT

textures=()
for size in 256 512 1024; do
  for style in photo flat; do
    for ch in rgb rgba; do
      f=$WORK/$style$size$ch.png
      "$TEXGEN" "$f" "$size" "$style" "$ch" >/dev/null || die "texgen failed for $f"
      textures+=("$f")
    done
  done
done
for extra in "$@"; do
  [ -f "$extra" ] || die "no such file: $extra"
  textures+=("$extra")
done

# run NAME OUT CMD...: one timed run; appends "seconds kilobytes" to WORK/NAME.
run() {
  local name=$1 out=$2; shift 2
  rm -f "$out"
  local t0=$EPOCHREALTIME
  "$TIME" -f "%M" -o "$WORK/rss" "$@" >/dev/null 2>"$WORK/err" || {
    echo "compareTools: $name failed on $(basename "$in"):" >&2; cat "$WORK/err" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f", b-a}') $(tail -1 "$WORK/rss")" >>"$WORK/$name"
}

# The floor loop, and its seconds per thousand iterations from one long run.
floorLoop='BEGIN { for (i = 0; i < n; i++) s += i; exit s < 0 }'
t0=$EPOCHREALTIME; awk -v n=2000000 "$floorLoop"; t1=$EPOCHREALTIME
floorRate=$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.9f", (b - a) / 2000}')

median() { sort -g | awk '{v[NR]=$1} END{ if (NR%2) print v[(NR+1)/2]; else printf "%.4f\n", (v[NR/2]+v[NR/2+1])/2 }'; }
maxOf() { sort -g | tail -1; }
psnr() { "$COMPARE" -metric PSNR "$1" "$2" null: 2>&1 | awk '{print $1}' || true; }

tools=(huebake imagemagick pngquant pngquant10 pngquantT floor)
printf "nproc %s; %s runs per tool after one unmeasured, interleaved; times are medians in seconds; RSS in MB\n" \
  "$(nproc)" "$RUNS"
printf "%-18s %8s %8s %8s %8s %8s | %6s %6s %6s %6s %6s %6s | %5s %5s %5s %5s %5s | %6s %6s %6s %6s\n" texture hb im pq \
  pq10 pqT hb/im hb/pq hb/pq10 hb/pqT spread floor rssHB rssIM rssPQ rssPQ10 rssPQT psnrHB psnrIM psnrPQ psnrPQ10
summary=$WORK/summary
: >"$summary"
for in in "${textures[@]}"; do
  for t in "${tools[@]}"; do : >"$WORK/$t"; done
  for ((r = -1; r < RUNS; r++)); do
    run huebake "$WORK/hb.bm8" "$HUEBAKE" "$in" "$WORK/hb.bm8"
    # The floor loop takes as many iterations as huebake's unmeasured run lasted.
    if [ "$r" = -1 ]; then
      floorN=$(tail -1 "$WORK/huebake" | awk -v k="$floorRate" '{printf "%d", (k > 0 ? 1000 * $1 / k : 1000)}')
    fi
    run floor "$WORK/floor.out" awk -v n="$floorN" "$floorLoop"
    run imagemagick "$WORK/im.png" $IM "$in" +dither -colors 256 "$WORK/im.png"
    run pngquant "$WORK/pq.png" env OMP_NUM_THREADS=1 pngquant --nofs --force --output "$WORK/pq.png" 256 "$in"
    run pngquant10 "$WORK/pq10.png" env OMP_NUM_THREADS=1 pngquant --nofs --speed 10 --force --output "$WORK/pq10.png" 256 "$in"
    run pngquantT "$WORK/pqT.png" pngquant --nofs --force --output "$WORK/pqT.png" 256 "$in"
    # The first round warms the caches and is not counted.
    if [ "$r" = -1 ]; then for t in "${tools[@]}"; do : >"$WORK/$t"; done; fi
  done
  "$BM8TOPNG" "$WORK/hb.bm8" "$WORK/hb.png" --level0 >/dev/null
  declare -A med rss
  for t in "${tools[@]}"; do
    med[$t]=$(awk '{print $1}' "$WORK/$t" | median)
    rss[$t]=$(awk '{print $2}' "$WORK/$t" | maxOf)
  done
  ratio() { awk -v a="${med[huebake]}" -v b="$1" 'BEGIN{printf "%.3f", (b > 0 ? a / b : 0)}'; }
  mb() { awk -v k="$1" 'BEGIN{printf "%.1f", k / 1024}'; }
  name=$(basename "$in" .png)
  rIm=$(ratio "${med[imagemagick]}"); rPq=$(ratio "${med[pngquant]}"); rPq10=$(ratio "${med[pngquant10]}")
  rPqT=$(ratio "${med[pngquantT]}")
  spreadOf() { awk '{print $1}' "$WORK/$1" | sort -g | awk 'NR==1{lo=$1} {hi=$1} END{printf "%.3f", (lo > 0 ? hi / lo : 0)}'; }
  spread=$(spreadOf huebake)
  floorSpread=$(spreadOf floor)
  printf "%-18s %8s %8s %8s %8s %8s | %6s %6s %6s %6s %6s %6s | %5s %5s %5s %5s %5s | %6s %6s %6s %6s\n" "$name" \
    "${med[huebake]}" "${med[imagemagick]}" "${med[pngquant]}" "${med[pngquant10]}" "${med[pngquantT]}" \
    "$rIm" "$rPq" "$rPq10" "$rPqT" "$spread" "$floorSpread" \
    "$(mb "${rss[huebake]}")" "$(mb "${rss[imagemagick]}")" "$(mb "${rss[pngquant]}")" "$(mb "${rss[pngquant10]}")" \
    "$(mb "${rss[pngquantT]}")" \
    "$(psnr "$in" "$WORK/hb.png")" "$(psnr "$in" "$WORK/im.png")" "$(psnr "$in" "$WORK/pq.png")" \
    "$(psnr "$in" "$WORK/pq10.png")"
  rssRatio=$(awk -v a="${rss[huebake]}" -v b="${rss[pngquant10]}" 'BEGIN{printf "%.3f", (b > 0 ? a / b : 0)}')
  echo "$name $rIm $rPq $rPq10 ${rss[huebake]} $rPqT $spread $rssRatio $floorSpread" >>"$summary"
done

# The targets concern the 512 and 1024 textures of the generated set.
# Memory and spread concern every texture; the threaded comparison the
# 1024 RGBA photo.
awk '
  $1 ~ /(512|1024)rgba?$/ { n++; if ($2 > im) im = $2; if ($3 > pq) pq = $3; if ($4 > pq10) pq10 = $4 }
  $1 ~ /^photo1024rgba$/ { pqT = $6 }
  $1 ~ /1024rgba$/ { if ($5 > rss) rss = $5 }
  { if ($7 > spread) spread = $7; if ($8 > rssRatio) rssRatio = $8; if ($9 > floor) floor = $9 }
  END {
    ok = (n > 0 && im <= 0.4 && pq <= 0.4 && pq10 <= 0.8 && pqT < 1 && rssRatio <= 1.5 && spread < 1.3)
    printf "summary: 512 and 1024 textures: worst huebake/imagemagick %.3f, worst huebake/pngquant %.3f, worst huebake/pngquant-speed10 %.3f; photo1024rgba huebake/pngquant-threads %.3f; every texture: worst huebake spread %.3f (worst floor %.3f), worst huebake/pngquant-speed10 peak RSS %.3f (at 1024 RGBA %.1f MB); targets (0.4, 0.4, 0.8, below 1, below 1.3, 1.5) %s\n",
      im, pq, pq10, pqT, spread, floor, rssRatio, rss / 1024, ok ? "met" : "NOT met"
  }' "$summary"
