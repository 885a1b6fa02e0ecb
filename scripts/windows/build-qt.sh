#!/usr/bin/env bash
# Builds Qt's base module for 64-bit Windows from Debian's qt6-base source:
# Core, Gui and Widgets as DLLs, the Windows and offscreen platform plugins and
# the Windows style, with as few features as the program needs. The host tools
# (moc, rcc, uic) are Debian's own from qt6-base-dev-tools, which must be the
# same version. Built once per machine into the cache; prints the cache entry.
# Takes about an hour of CPU, so it runs at the lowest priority.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages cmake ninja-build perl dpkg-dev g++-mingw-w64-x86-64-posix \
  qt6-base-dev qt6-base-dev-tools
ensure_deb_src

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)

build_qt() {
  local source=$1 prefix=$2
  local build="$source/build-windows"
  local features=(
    # What the windows use stays on: widgets, the PNG and ICO readers, FreeType
    # (the offscreen platform draws its text with it), Direct2D (the Windows
    # platform plugin does not link without it in this version).
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
    # No OpenGL at all: switching the feature off alone leaves dynamic OpenGL on,
    # and the Windows platform plugin does not compile that way.
    -DINPUT_opengl=no -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    # Debian's repacked source has no tablet header.
    -DFEATURE_tabletevent=OFF
    # The bundled copies, so the DLLs need no further DLLs beside them.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF
  )
  cmake -S "$source" -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$windows_root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    "${features[@]}"
  nice -n 19 cmake --build "$build" -j "$cross_jobs"
  cmake --install "$build"
  copy_qt_licenses "$source" "$prefix"
}

# Qt's own licence texts, and per bundled third-party library its attribution
# and licence files (the zip ships them beside the DLLs).
copy_qt_licenses() {
  local source=$1 prefix=$2 file library
  mkdir -p "$prefix/licenses/third-party"
  cp -r "$source/LICENSES/." "$prefix/licenses/"
  while read -r file; do
    library=$(basename "$(dirname "$file")")
    mkdir -p "$prefix/licenses/third-party/$library"
    cp "$file" "$prefix/licenses/third-party/$library/"
  done < <(find "$source/src/3rdparty" -mindepth 2 -maxdepth 2 -type f \
    \( -name qt_attribution.json -o -name 'LICEN[CS]E*' -o -name 'COPYING*' -o -name '*_LICENSE' \))
}

# The host tools decide the version: the Qt built for Windows must match them.
cached_build qt6-base qt6-base build_qt "$host_version"
