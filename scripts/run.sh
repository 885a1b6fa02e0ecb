#!/usr/bin/env bash
# Installs what is missing, builds Crovanta and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
# Until the main window exists, the batch program is the program: it cuts the
# sample photo (480 x 320) to 410 x 290 and scales it to 320 wide.
build/src/cli/crovanta-batch --left 30 --right 40 --top 10 --bottom 20 --width 320 "$@" samples/photo.bmp
echo "Written: samples/new files/photo.bmp"
