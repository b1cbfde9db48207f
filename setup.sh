#!/usr/bin/env bash
# Installs what the build and tests need (Debian), builds everything, and
# converts the texture shipped with the project.
#   ./setup.sh              install, build, convert the sample
#   ./setup.sh --no-install build and convert only
#   ./setup.sh --windows    also cross-build for Windows (build-win32/tools/huebake.exe)
set -euo pipefail
cd "$(dirname "$0")"
INSTALL=1 WINDOWS=0
for arg in "$@"; do
  case "$arg" in
    --no-install) INSTALL=0 ;;
    --windows)    WINDOWS=1 ;;
    *) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

PACKAGES=(cmake make g++ pkg-config libpng-dev zlib1g-dev googletest libgtest-dev libgmock-dev
          libbenchmark-dev bison libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
          clang libclang-rt-14-dev zip unzip pngquant imagemagick time libedit-dev libsdl2-dev xvfb xdotool
          g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev)

if [ "$INSTALL" = 1 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

JOBS=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"

if [ -x build/tools/huebake ] && [ -f samples/README.md ]; then
  ./scripts/convert-sample.sh
else
  build/tools/huebake || true
fi

if [ "$WINDOWS" = 1 ]; then
  ./scripts/windows-build.sh build-win32
fi
