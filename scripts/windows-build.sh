#!/usr/bin/env bash
# Cross-builds the engine, the tools and the test suites for 64-bit Windows
# with mingw-w64 (libpng and GoogleTest built first from Debian's sources,
# see windows-deps.sh). The programs land in <dir>/tools/*.exe.
#   scripts/windows-build.sh [dir]      (default build-win32)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win32}
deps=$(pwd)/build-win32-deps
JOBS=$(nproc)

./scripts/windows-deps.sh "$deps"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_FIND_ROOT_PATH="$deps/prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DEMBERFALL_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$JOBS"
