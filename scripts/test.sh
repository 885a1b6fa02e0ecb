#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test, and compiles the
# portable layers for Windows with MinGW-w64 so that their Win32 code always builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DCROVANTA_WARNINGS_AS_ERRORS=ON
cmake --build build -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCROVANTA_PORTABLE_ONLY=ON "${launcher[@]}" \
  -DCROVANTA_WARNINGS_AS_ERRORS=ON
cmake --build build-windows -j "$jobs"
echo "Windows cross build of the portable layers: OK"

# Every fuzz target for a short, bounded time; a finding fails the run.
bash scripts/fuzz.sh 20
