#!/usr/bin/env bash
# A build that leaves the HEIC/HEIF/AVIF reader and libheif out
# (-DCROVANTA_HEIC=OFF) builds, links no libheif, and takes a .heic for a
# kind it does not read.
#   bash scripts/test-without-heic.sh [BUILD_DIR]   (default: build-without-heic)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-without-heic}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCROVANTA_WARNINGS_AS_ERRORS=ON \
  -DCROVANTA_HEIC=OFF -DCROVANTA_BUILD_GUI=OFF -DCROVANTA_BUILD_TESTS=OFF \
  -DCROVANTA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target crovanta-batch -j "${CROVANTA_JOBS:-$(nproc)}"
if ldd "$build/src/cli/crovanta-batch" | grep -q libheif; then
  echo "test-without-heic.sh: crovanta-batch is linked with libheif" >&2
  exit 1
fi
printf 'not read' > "$work/photo.heic"
if message=$("$build/src/cli/crovanta-batch" "$work/photo.heic" 2>&1); then
  echo "test-without-heic.sh: a .heic was taken: $message" >&2
  exit 1
fi
case $message in
  *"File type not supported"*) echo "test-without-heic.sh: builds and runs without libheif" ;;
  *) echo "test-without-heic.sh: unexpected answer: $message" >&2; exit 1 ;;
esac
