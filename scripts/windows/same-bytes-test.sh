#!/usr/bin/env bash
# crovanta-batch on Linux and crovanta-batch.exe under Wine, given the same
# folder of BMP, PNG, JPEG, GIF, WebP (lossy and lossless), HEIC and AVIF
# files (names outside every narrow code page among them) and the same
# options, must write the same bytes.
#
#   same-bytes-test.sh LINUX_BATCH WINDOWS_BATCH_EXE
#
# Both JPEG libraries are libjpeg-turbo of Debian's one version with its SIMD
# code, which picks the same routines on the same processor; so the JPEG
# results, too, are compared byte for byte. The newer kinds' decoders (libwebp,
# libheif with libde265 and dav1d) and Little CMS are Debian's same versions
# on both sides; Display P3 pictures check that colours convert alike.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
ensure_packages netpbm webp libheif-examples

# Every Wine run below shares one prefix.
if [ -z "${CROVANTA_WINE_SESSION:-}" ]; then
  exec "$here/wine.sh" session bash "$0" "$@"
fi

linux_batch=$(realpath "$1")
windows_batch=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/crovanta-same-bytes.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The sources: the sample photo as BMP, as PNG and JPEG written by the Linux
# build, and as a GIF of 256 colours.
mkdir -p "$work/made"
cp "$windows_root/samples/photo.bmp" "$work/made/photo.bmp"
"$linux_batch" --format png --out-dir "$work/made/png" "$work/made/photo.bmp"
"$linux_batch" --format jpg --out-dir "$work/made/jpg" "$work/made/photo.bmp"
bmptopnm -quiet "$work/made/photo.bmp" | pnmquant -quiet 256 | pamtogif -quiet >"$work/made/photo.gif"
# The photo as a phone and the web store it, made by the libraries' own tools.
cwebp -quiet -q 80 "$work/made/png/photo.png" -o "$work/made/lossy.webp"
cwebp -quiet -lossless "$work/made/png/photo.png" -o "$work/made/lossless.webp"
heif-enc -q 60 -o "$work/made/photo.heic" "$work/made/png/photo.png" >/dev/null
heif-enc -A -q 60 -o "$work/made/photo.avif" "$work/made/png/photo.png" >/dev/null

make_sources() {
  mkdir -p "$1"
  cp "$work/made/photo.bmp" "$1/photo.bmp"
  cp "$work/made/png/photo.png" "$1/Straße €.png"
  cp "$work/made/jpg/photo.jpg" "$1/写真 фото.jpg"
  cp "$work/made/photo.gif" "$1/256 colours.gif"
  cp "$work/made/lossy.webp" "$1/web lossy.webp"
  cp "$work/made/lossless.webp" "$1/web lossless.webp"
  cp "$work/made/photo.heic" "$1/phone ÄÖ.heic"
  cp "$work/made/photo.avif" "$1/phone.avif"
}
# Display P3 pictures (an ICC profile, nclx primaries), converted to sRGB
# through Little CMS: the tests' small fixtures.
make_display_p3_sources() {
  mkdir -p "$1"
  cp "$windows_root/tests/imaging/formats/heif/display-p3-icc.heic" "$1/display p3 icc.heic"
  cp "$windows_root/tests/imaging/formats/heif/display-p3-nclx.avif" "$1/display p3 nclx.avif"
}

failures=0
# run_case NAME SOURCE_MAKER OPTIONS...
run_case() {
  local name=$1 maker=$2
  shift 2
  local linux="$work/$name/linux" windows="$work/$name/windows"
  "$maker" "$linux"
  "$maker" "$windows"
  local sources
  sources=$(find "$linux" -maxdepth 1 -type f | wc -l)
  local linux_args=() windows_args=() file
  for file in "$linux"/*; do linux_args+=("$file"); done
  for file in "$windows"/*; do windows_args+=("$(wine_path "$file")"); done
  "$linux_batch" "$@" "${linux_args[@]}"
  "$here/wine.sh" run "$windows_batch" "$@" "${windows_args[@]}"
  local results=0 result
  for result in "$linux/new files"/*; do
    results=$((results + 1))
    local other
    other="$windows/new files/$(basename "$result")"
    if ! cmp -s "$result" "$other"; then
      echo "FAILED ($name): $(basename "$result") differs between Linux and Windows" >&2
      failures=$((failures + 1))
    fi
  done
  if [ "$results" -ne "$sources" ] || [ "$(find "$windows/new files" -mindepth 1 | wc -l)" -ne "$sources" ]; then
    echo "FAILED ($name): expected $sources results on each side" >&2
    failures=$((failures + 1))
  fi
}

run_case cut-and-width make_sources --left 30 --right 40 --top 10 --bottom 20 --width 320
run_case height-as-png make_sources --left 5 --top 7 --height 150 --format png
run_case enlarged-bmp make_sources --right 3 --width 700 --format bmp
run_case display-p3 make_display_p3_sources --left 2 --width 40
[ "$failures" -eq 0 ] || exit 1
echo "crovanta-batch writes the same bytes on Linux and on Windows: OK"
