#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test, then builds for
# Windows with MinGW-w64 and runs the Windows tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -DCROVANTA_WARNINGS_AS_ERRORS=ON
cmake --build build -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build -j "$jobs" --output-on-failure
deb=$(bash scripts/package-deb.sh build)
bash packaging/check-deb.sh "$deb"
# The same suite once more, built by clang with the address and undefined-behaviour sanitizers.
bash scripts/test-sanitized.sh

bash scripts/windows/test.sh

# Every fuzz target for a short, bounded time; a finding fails the run.
bash scripts/fuzz.sh 20
