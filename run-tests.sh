#!/usr/bin/env bash
# Builds (if needed) and runs the whole test suite.
#   ./run-tests.sh            the regular build, in build/
#   ./run-tests.sh --sanitize ASan+UBSan with the engine heap routed to the system allocator, in build-asan/
#   ./run-tests.sh --windows  the Windows cross build, in build-win32/, run under Wine
set -euo pipefail
cd "$(dirname "$0")"
JOBS=$(nproc)

if [ "${1:-}" = "--windows" ]; then
  exec ./scripts/windows-tests.sh
fi

if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DEMBERFALL_SANITIZE=ON -DEMBERFALL_FUZZ=ON -DEMBERFALL_BENCH=OFF >/dev/null
  # Sanitized frames are several times larger than optimised ones; the deep
  # recursion and nesting limits are sized for the default 8 MiB stack of an
  # optimised build, so give the instrumented build the room it needs.
  ulimit -s 131072 2>/dev/null || ulimit -s unlimited 2>/dev/null || true
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  dir=build
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" -j"$JOBS"
ctest --test-dir "$dir" --output-on-failure -j"$JOBS" --timeout 300
