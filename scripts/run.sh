#!/usr/bin/env bash
# Installs what is missing, builds Crovanta and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
# Until the main window exists, the batch program is the program: it cuts the
# sample photo and writes samples/new files/photo.bmp.
exec build/src/cli/crovanta-batch --left 30 --right 40 --top 10 --bottom 20 --width 320 "$@" samples/photo.bmp
