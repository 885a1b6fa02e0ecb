#!/usr/bin/env bash
# A build without the windows (-DCROVANTA_BUILD_GUI=OFF, for servers and
# clusters without Qt) installs crovanta-batch, its manual page and its bash
# completion, and nothing of the window program; the installed program runs.
#   bash scripts/test-batch-only.sh [BUILD_DIR]   (default: build-batch-only)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-batch-only}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCROVANTA_WARNINGS_AS_ERRORS=ON \
  -DCROVANTA_BUILD_GUI=OFF -DCROVANTA_BUILD_TESTS=OFF -DCROVANTA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${CROVANTA_JOBS:-$(nproc)}"
cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/crovanta-batch
share/bash-completion/completions/crovanta-batch
share/doc/crovanta/changelog.gz
share/doc/crovanta/copyright
share/man/man1/crovanta-batch.1.gz"
installed=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  echo "a build without the windows installed:"
  echo "$installed"
  echo "instead of:"
  echo "$expected"
  exit 1
fi
"$prefix/bin/crovanta-batch" --version
MANWIDTH=80 man --warnings=w -l "$prefix/share/man/man1/crovanta-batch.1.gz" >/dev/null
echo "test-batch-only.sh: crovanta-batch installs alone"
