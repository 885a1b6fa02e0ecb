#!/usr/bin/env bash
# Makes the Debian package of Crovanta with CPack and prints its path:
#   bash scripts/package-deb.sh [BUILD_DIR]     (default: build)
# The build folder is configured (Release) when it is not yet, and brought up
# to date; CPack's messages go to standard error, the path to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
fi
cmake --build "$build" -j "$(nproc)" >&2
# Two packages of one commit are the same bytes: every time stamp in the
# package is the commit's, not the moment of the build. Outside a git checkout
# (a source archive) the changelog's own time stands in.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y packaging/changelog)
fi
export SOURCE_DATE_EPOCH
rm -f "$build"/package/crovanta_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake) >&2
shopt -s nullglob
debs=("$build"/package/crovanta_*.deb)
if ((${#debs[@]} != 1)); then
  echo "package-deb.sh: expected one crovanta_*.deb in $build/package, found ${#debs[@]}" >&2
  exit 1
fi
realpath "${debs[0]}"
