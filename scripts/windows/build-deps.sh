#!/usr/bin/env bash
# Builds the libraries the image core and the tests need for 64-bit Windows as
# static libraries from Debian's source packages: libjpeg-turbo (with its SIMD),
# libpng (against the MinGW zlib of libz-mingw-w64-dev), giflib and GoogleTest.
# Each lands in the cache as <name>-<version> and is reused while that version
# is current. Prints the cache entries, separated by ";", for CMake.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages cmake ninja-build nasm make dpkg-dev g++-mingw-w64-x86-64-posix \
  libz-mingw-w64-dev
ensure_deb_src

toolchain="$windows_root/cmake/mingw-w64-x86_64.cmake"

cmake_static() {
  local source=$1 prefix=$2
  shift 2
  cmake -S "$source" -B "$source/build-windows" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  nice -n 10 cmake --build "$source/build-windows" -j "$cross_jobs"
  cmake --install "$source/build-windows"
}

copy_license() {
  mkdir -p "$2/licenses"
  cp "$1" "$2/licenses/"
}

build_jpeg() {
  cmake_static "$1" "$2" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON
  copy_license "$1/LICENSE.md" "$2"
  copy_license "$1/README.ijg" "$2"
}

build_png() {
  cmake_static "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF
  copy_license "$1/LICENSE" "$2"
}

# giflib has only a Makefile; its static library needs nothing but the sources.
build_gif() {
  nice -n 10 make -C "$1" -j "$cross_jobs" libgif.a \
    CC="$cross_cc" AR="$cross_prefix-ar" CFLAGS="-std=gnu99 -O2 -Wall"
  install -D -m 644 "$1/libgif.a" "$2/lib/libgif.a"
  install -D -m 644 "$1/gif_lib.h" "$2/include/gif_lib.h"
  copy_license "$1/COPYING" "$2"
}

build_gtest() {
  cmake_static "$1" "$2" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

entries=()
entries+=("$(cached_build libjpeg-turbo libjpeg-turbo build_jpeg)")
entries+=("$(cached_build libpng libpng1.6 build_png)")
entries+=("$(cached_build giflib giflib build_gif)")
entries+=("$(cached_build googletest googletest build_gtest)")
(IFS=';'; echo "${entries[*]}")
