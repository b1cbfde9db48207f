#!/usr/bin/env bash
# Builds the Windows tree (windows-build.sh) and runs its test suite under
# Wine, in a Wine prefix of its own inside the build. The prefix is set up
# once and one Wine server is kept running for the whole run, so each test
# program starts in a fraction of a second. The comparison of huebake.exe
# with the Linux huebake needs the Linux build (build/); its two tools are
# brought up to date here.
#   scripts/windows-tests.sh [ctest options]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-win32
JOBS=$(nproc)

./scripts/windows-build.sh "$dir"
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS" --target huebake texgen >/dev/null

export WINEPREFIX=$(pwd)/$dir/wineprefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
mkdir -p "$WINEPREFIX"
"$server" -p
trap '"$server" -k 2>/dev/null || true' EXIT
./scripts/wine-run.sh wineboot.exe -i >/dev/null 2>&1 || true

ctest --test-dir "$dir" --output-on-failure -j"$JOBS" --timeout 300 "$@"
