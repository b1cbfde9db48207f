#!/usr/bin/env bash
# Builds the libraries the Windows cross build needs and Debian ships only as
# sources for that target: libpng from Debian's own source package and
# GoogleTest from the sources of Debian's googletest package. Both are built
# with the repository's mingw-w64 toolchain file and installed, static, into
# <dir>/prefix (default build-win32-deps/prefix). zlib comes ready-built from
# libz-mingw-w64-dev. Nothing is fetched from anywhere but Debian's archive.
#   scripts/windows-deps.sh [dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=$(realpath -m "${1:-build-win32-deps}")
prefix=$dir/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
JOBS=$(nproc)

if [ -f "$prefix/.complete" ]; then
  exit 0
fi
mkdir -p "$dir/src"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# apt-get source needs source entries: a deb-src twin of each of the
# machine's own Debian entries.
have_sources() {
  (cd "$dir/src" && apt-get source --print-uris -qq libpng1.6 2>/dev/null | grep -q "'")
}
if ! have_sources; then
  twin=/etc/apt/sources.list.d/emberfall-debian-src.sources
  if [ ! -f "$twin" ]; then
    tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      grep -q "deb.debian.org\|debian" "$f" || continue
      awk 'BEGIN{RS="";ORS="\n\n"} /Types:[ \t]*deb([ \t]|\n|$)/ && /debian/ {sub(/Types:[ \t]*deb/,"Types: deb-src"); print}' "$f" >>"$tmp"
    done
    if [ -f /etc/apt/sources.list ]; then
      grep -E '^deb[[:space:]]' /etc/apt/sources.list | grep debian | sed 's/^deb /deb-src /' >"$tmp.list" || true
      if [ -s "$tmp.list" ]; then
        $SUDO cp "$tmp.list" /etc/apt/sources.list.d/emberfall-debian-src.list
      fi
      rm -f "$tmp.list"
    fi
    if [ -s "$tmp" ]; then
      $SUDO cp "$tmp" "$twin"
    fi
    rm -f "$tmp"
  fi
  $SUDO apt-get update -qq
fi

# libpng from Debian's source package.
png_src=$(ls -d "$dir"/src/libpng1.6-*/ 2>/dev/null | head -1 || true)
if [ -z "$png_src" ]; then
  (cd "$dir/src" && apt-get source -qq libpng1.6 >/dev/null)
  png_src=$(ls -d "$dir"/src/libpng1.6-*/ | head -1)
fi
cmake -S "$png_src" -B "$dir/build-libpng" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
      -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON >/dev/null
cmake --build "$dir/build-libpng" -j"$JOBS" >/dev/null
cmake --install "$dir/build-libpng" >/dev/null

# GoogleTest from the sources Debian's googletest package installs.
gtest_src=/usr/src/googletest
cmake -S "$gtest_src" -B "$dir/build-googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=OFF >/dev/null
cmake --build "$dir/build-googletest" -j"$JOBS" >/dev/null
cmake --install "$dir/build-googletest" >/dev/null

touch "$prefix/.complete"
