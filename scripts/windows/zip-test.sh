#!/usr/bin/env bash
# Unpacks the Windows zip into a new folder and runs its programs from there,
# in fresh Wine prefixes: crovanta-batch.exe on the sample photo and on a
# HEIC and an AVIF, and crovanta.exe with that photo until its main window
# shows on a virtual display. The zip holds all they need.
#
#   zip-test.sh ZIP
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
ensure_packages unzip xvfb xauth

# Only what the zip holds: no search path into the build's Qt or run-time.
unset WINEPATH
zip=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/crovanta-zip-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/unpacked"
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)

for expected in crovanta.exe crovanta-batch.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
  platforms/qwindows.dll libstdc++-6.dll README.txt licenses/crovanta/LICENSE licenses/libjpeg-turbo licenses/libpng \
  licenses/giflib licenses/zlib licenses/mingw-w64-runtime licenses/qt6-base libheif.dll \
  libde265.dll licenses/libheif licenses/libde265 licenses/dav1d licenses/libwebp licenses/lcms2; do
  if [ ! -e "$folder/$expected" ]; then
    echo "FAILED: the zip has no $expected" >&2
    exit 1
  fi
done

mkdir -p "$work/pictures"
cp "$windows_root/samples/photo.bmp" "$work/pictures/"
picture=$(wine_path "$work/pictures/photo.bmp")
"$here/wine.sh" run "$folder/crovanta-batch.exe" --left 30 --right 40 --top 10 --bottom 20 \
  --width 320 "$picture"
if [ ! -s "$work/pictures/new files/photo.bmp" ]; then
  echo "FAILED: crovanta-batch.exe from the zip wrote no result" >&2
  exit 1
fi
# A phone's HEIC and an AVIF: libheif.dll decodes them with libde265.dll and
# the dav1d inside it, all from the zip.
cp "$windows_root/tests/imaging/formats/heif/quadrants.heic" \
  "$windows_root/tests/imaging/formats/heif/quadrants-mirrored.avif" "$work/pictures/"
"$here/wine.sh" run "$folder/crovanta-batch.exe" --width 64 \
  "$(wine_path "$work/pictures/quadrants.heic")" "$(wine_path "$work/pictures/quadrants-mirrored.avif")"
for result in quadrants.jpg quadrants-mirrored.jpg; do
  if [ ! -s "$work/pictures/new files/$result" ]; then
    echo "FAILED: crovanta-batch.exe from the zip wrote no $result" >&2
    exit 1
  fi
done
"$here/wine.sh" desktop-session "$here/shows-window.sh" Crovanta "$folder/crovanta.exe" "$picture"
echo "The zip's programs run from the unpacked folder: OK"
