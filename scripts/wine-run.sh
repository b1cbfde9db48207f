#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, headless and quiet.
# The Wine prefix is private to the build the program belongs to
# (<build>/wineprefix, found from the program's path), unless WINEPREFIX is
# set; so runs of different builds never share one.
#   scripts/wine-run.sh program.exe [args...]
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
unset DISPLAY WAYLAND_DISPLAY
if [ -z "${WINEPREFIX:-}" ]; then
  d=$(dirname "$(realpath -m "$1")")
  while [ "$d" != "/" ] && [ ! -f "$d/CMakeCache.txt" ]; do
    d=$(dirname "$d")
  done
  [ "$d" != "/" ] || d=$(dirname "$(realpath -m "$1")")
  export WINEPREFIX=$d/wineprefix
fi
mkdir -p "$WINEPREFIX"
wine=wine64
command -v "$wine" >/dev/null 2>&1 || wine=/usr/lib/wine/wine64
command -v "$wine" >/dev/null 2>&1 || wine=wine
exec "$wine" "$@"
