#!/usr/bin/env bash
# Unpacks the Windows zip into a new folder and runs its program from there,
# in a fresh Wine prefix, on the sample photo: the zip holds all it needs.
#
#   zip-test.sh ZIP
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
ensure_packages unzip

zip=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/crovanta-zip-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/unpacked"
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)

for expected in crovanta-batch.exe README.txt licenses/libjpeg-turbo licenses/libpng \
  licenses/giflib licenses/zlib licenses/mingw-w64-runtime; do
  if [ ! -e "$folder/$expected" ]; then
    echo "FAILED: the zip has no $expected" >&2
    exit 1
  fi
done

mkdir -p "$work/pictures"
cp "$windows_root/samples/photo.bmp" "$work/pictures/"
picture="Z:${work//\//\\}\\pictures\\photo.bmp"
"$here/wine.sh" run "$folder/crovanta-batch.exe" --left 30 --right 40 --top 10 --bottom 20 \
  --width 320 "$picture"
if [ ! -s "$work/pictures/new files/photo.bmp" ]; then
  echo "FAILED: crovanta-batch.exe from the zip wrote no result" >&2
  exit 1
fi
echo "The zip's programs run from the unpacked folder: OK"
