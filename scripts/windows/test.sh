#!/usr/bin/env bash
# The Windows build and its tests: the libraries for Windows (cached), the
# program built with MinGW-w64 into build-windows, and every test run under
# Wine in a fresh, headless Wine prefix.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"

ensure_packages cmake ninja-build g++-mingw-w64-x86-64-posix wine64

deps=$(bash "$here/build-deps.sh")
qt=$(bash "$here/build-qt.sh")
bash "$here/photo-libs-test.sh" "$deps"

build="$windows_root/build-windows"
cmake -S "$windows_root" -B "$build" -G Ninja -Wno-dev \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$windows_root/cmake/mingw-w64-x86_64.cmake" \
  -DCROVANTA_WINDOWS_ROOTS="$deps;$qt" -DZLIB_USE_STATIC_LIBS=ON \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCROVANTA_BUILD_BENCH=OFF \
  -DCROVANTA_WARNINGS_AS_ERRORS=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine.sh;test" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
cmake --build "$build" -j "$cross_jobs"

# One prefix for the whole run: setting a prefix up takes longer than most tests.
# The window tests find Qt's DLLs (and through them its plugins) and the C++
# run-time DLLs on Wine's search path, every program libheif's and libde265's. The console tests make a console of
# their own, which Wine opens only where it can show it: they get a prefix
# with a virtual display.
export WINEPATH
WINEPATH="$(qt_program_dll_folders "$qt");$(library_dll_folders "$deps")"
# A test that Wine failed to start is run once more (wine.sh test); the
# ones that then passed are named here, since ctest shows only failures.
console_tests='^(ConsoleOutputTest|HelpOnConsoleTest)\.'
name_tests_run_twice() {
  grep -h "running it once more" "$build/Testing/Temporary/LastTest.log" >&2 || true
}
# The rerun itself: a silent failure is run once more, every other failure stands.
bash "$here/wine-retry-test.sh"
"$here/wine.sh" session ctest --test-dir "$build" -j "$cross_jobs" --output-on-failure -E "$console_tests"
name_tests_run_twice
"$here/wine.sh" desktop-session ctest --test-dir "$build" --output-on-failure -R "$console_tests"
name_tests_run_twice
echo "Windows build and its tests under Wine: OK"

# The same batch on both systems gives the same files; the Linux build is the
# one scripts/test.sh made before.
linux_batch="$windows_root/build/src/cli/crovanta-batch"
if [ ! -x "$linux_batch" ]; then
  echo "No Linux build of crovanta-batch at $linux_batch: run scripts/test.sh" >&2
  exit 1
fi
bash "$here/same-bytes-test.sh" "$linux_batch" "$build/src/cli/crovanta-batch.exe"

# The programs ask Windows for address-space randomisation and no-execute data.
bash "$here/pe-flags-test.sh" "$build/src/cli/crovanta-batch.exe" "$build/src/app/crovanta.exe"

# The downloads, made from this build: the zip unpacked and run, the installer
# installed, upgraded over and uninstalled, each in a fresh prefix.
downloads=$(bash "$here/package.sh" "$build" "$build/package" "$deps;$qt")
zip=$(sed -n 1p <<<"$downloads")
msi=$(sed -n 2p <<<"$downloads")
bash "$here/zip-test.sh" "$zip"
bash "$here/installer-test.sh" "$msi"
echo "Windows downloads: $zip $msi"
