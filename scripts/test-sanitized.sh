#!/usr/bin/env bash
# A clang Debug build with the address and undefined-behaviour sanitizers that
# runs the whole test suite: memory faults and undefined arithmetic stop the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCROVANTA_SANITIZE=ON -DCROVANTA_WARNINGS_AS_ERRORS=ON -DCROVANTA_BUILD_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
# Leaks of the toolkit's and font libraries' one-time caches at exit are not ours.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize -j "$jobs" --output-on-failure
echo "Sanitized clang build: OK"
