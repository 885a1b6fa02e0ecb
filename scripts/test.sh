#!/usr/bin/env bash
# Installs what is missing, builds everything, runs every test, then builds for
# Windows with MinGW-w64 and runs the Windows tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
phase() { echo "==== $1 (at $((SECONDS - started)) s)"; }

phase "Debian packages"
bash scripts/install-deps.sh
phase "Shell scripts"
find scripts packaging -name '*.sh' -exec shellcheck -x -P SCRIPTDIR {} +
# The Windows libraries (their packages and Debian sources first, so nothing
# below installs packages while Qt builds), then Qt for Windows: on a fresh
# machine its build takes the longest by far, so it runs beside the Linux work
# at the lowest priority and the Windows part waits for it.
phase "Windows libraries"
bash scripts/windows/build-deps.sh >/dev/null
qt_log=$(mktemp "${TMPDIR:-/tmp}/crovanta-qt-build.XXXXXX")
bash scripts/windows/build-qt.sh >"$qt_log" 2>&1 &
qt_build=$!
# Should the run stop early, the Qt build stops too (it goes on where it
# stopped next time).
stop_tree() {
  local child
  for child in $(pgrep -P "$1"); do stop_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
trap 'stop_tree "$qt_build"' EXIT

phase "Linux build and tests"
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCROVANTA_WARNINGS_AS_ERRORS=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
phase "Build without the windows, installed"
bash scripts/test-batch-only.sh
phase "Build without the HEIC reader"
bash scripts/test-without-heic.sh
phase "Debian package"
deb=$(bash scripts/package-deb.sh build)
bash packaging/check-deb.sh "$deb"
# The same suite once more, built by clang with the address and undefined-behaviour sanitizers.
phase "Sanitized build and tests"
bash scripts/test-sanitized.sh

phase "Qt for Windows"
if ! wait "$qt_build"; then
  tail -n 60 "$qt_log" >&2
  echo "Building Qt for Windows failed; its whole log: $qt_log" >&2
  exit 1
fi
trap - EXIT
rm -f "$qt_log"
phase "Windows build and tests"
bash scripts/windows/test.sh

# Every fuzz target for a short, bounded time; a finding fails the run.
phase "Fuzzing"
bash scripts/fuzz.sh 20
phase "All done"
