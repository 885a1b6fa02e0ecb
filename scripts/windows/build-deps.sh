#!/usr/bin/env bash
# Builds the libraries the image core and the tests need for 64-bit Windows
# from Debian's source packages: as static libraries libjpeg-turbo (with its
# SIMD), libpng (against the MinGW zlib of libz-mingw-w64-dev), giflib,
# GoogleTest, Little CMS, libwebp and dav1d; as DLLs the LGPL libraries
# libde265 and libheif (with dav1d inside), so that they can be replaced.
# Each lands in the cache as <name>-<version> and is reused while that version
# is current. Prints the cache entries, separated by ";", for CMake.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages cmake ninja-build meson nasm make pkg-config dpkg-dev \
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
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

# Only the library: its tools would want libjpeg and libtiff.
build_lcms2() {
  (cd "$1" && ./configure --host="$cross_prefix" CC="$cross_cc" --prefix="$2" \
    --disable-shared --enable-static --without-jpeg --without-tiff --without-zlib >configure.log)
  nice -n 10 make -C "$1/src" -j "$cross_jobs" install
  make -C "$1/include" install
  make -C "$1" install-pkgconfigDATA
  copy_license "$1/COPYING" "$2"
}

build_webp() {
  cmake_static "$1" "$2" -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF \
    -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
    -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
  copy_license "$1/COPYING" "$2"
  copy_license "$1/PATENTS" "$2"
}

# dav1d builds with Meson only; it goes into libheif's DLL.
build_dav1d() {
  local cross="$1/mingw-w64.ini"
  cat >"$cross" <<CROSS
[binaries]
c = '$cross_cc'
ar = '$cross_prefix-ar'
strip = '$cross_prefix-strip'
windres = '$cross_prefix-windres'
pkgconfig = 'pkg-config'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
  meson setup "$1/build-windows" "$1" --cross-file "$cross" --prefix "$2" \
    --libdir lib --buildtype release --default-library static \
    -Denable_tools=false -Denable_tests=false -Denable_examples=false
  nice -n 10 ninja -C "$1/build-windows" -j "$cross_jobs"
  ninja -C "$1/build-windows" install
  copy_license "$1/COPYING" "$2"
}

# The DLLs carry their own C and C++ run-time, as the programs without Qt do:
# a Windows without MinGW's DLLs loads them. They export only their own
# functions, not the run-time's.
shared_runtime=(-DBUILD_SHARED_LIBS=ON "-DCMAKE_SHARED_LINKER_FLAGS=-static -Wl,--exclude-libs,ALL")

build_de265() {
  cmake_static "$1" "$2" "${shared_runtime[@]}" -DENABLE_SDL=OFF \
    -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF
  # Its CMake build leaves the version out of the pkg-config file.
  local version
  version=$(sed -nE 's/^#define LIBDE265_VERSION "(.*)"/\1/p' "$2/include/libde265/de265-version.h")
  sed -i "s/^Version: *$/Version: $version/" "$2/lib/pkgconfig/libde265.pc"
  copy_license "$1/COPYING" "$2"
}

# Decoders only (HEVC through libde265, AV1 through dav1d), found through the
# toolchain's roots; no encoders, examples or plug-ins.
build_heif() {
  cmake_static "$1" "$2" "${shared_runtime[@]}" \
    -DCROVANTA_WINDOWS_ROOTS="$de265;$dav1d" \
    -DWITH_LIBDE265=ON -DWITH_DAV1D=ON -DWITH_X265=OFF -DWITH_AOM_DECODER=OFF \
    -DWITH_AOM_ENCODER=OFF -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF \
    -DWITH_JPEG_DECODER=OFF -DWITH_JPEG_ENCODER=OFF -DWITH_EXAMPLES=OFF \
    -DWITH_GDK_PIXBUF=OFF -DENABLE_PLUGIN_LOADING=OFF -DWITH_FUZZERS=OFF \
    -DBUILD_TESTING=OFF
  copy_license "$1/COPYING" "$2"
}

entries=()
entries+=("$(cached_build libjpeg-turbo libjpeg-turbo build_jpeg)")
entries+=("$(cached_build libpng libpng1.6 build_png)")
entries+=("$(cached_build giflib giflib build_gif)")
entries+=("$(cached_build googletest googletest build_gtest)")
entries+=("$(cached_build lcms2 lcms2 build_lcms2)")
entries+=("$(cached_build libwebp libwebp build_webp)")
de265=$(cached_build libde265 libde265 build_de265)
dav1d=$(cached_build dav1d dav1d build_dav1d)
entries+=("$de265" "$dav1d" "$(cached_build libheif libheif build_heif)")
(IFS=';'; echo "${entries[*]}")
