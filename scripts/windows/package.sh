#!/usr/bin/env bash
# Makes the downloads for Windows from one folder: crovanta-<version>-windows-x64.zip
# and the installer crovanta-<version>-x64.msi (installer.sh), each with the
# programs of a Windows build, Crovanta's licence and those of everything
# linked into them, and a short read-me. Prints the zip's path, then the
# installer's.
#
#   package.sh BUILD_DIR OUT_DIR "PREFIX;PREFIX..."
#
# The prefixes are the cache entries of the libraries the build linked
# (build-deps.sh prints them); each holds its licence texts in licenses/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
ensure_packages zip >&2

build=$(realpath "$1")
out=$(realpath "$2")
IFS=';' read -r -a prefixes <<<"$3"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "No project version in $build/CMakeCache.txt" >&2; exit 1; }
name="crovanta-$version-windows-x64"
stage=$(mktemp -d "${TMPDIR:-/tmp}/crovanta-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
root="$stage/$name"
mkdir -p "$root/licenses"

cp "$build/src/cli/crovanta-batch.exe" "$build/src/app/crovanta.exe" "$root/"

# crovanta.exe loads Qt's DLLs, the plugins it needs in the folders Qt looks for
# them beside the program, and the C++ run-time DLLs that Qt and it share.
qt=
for prefix in "${prefixes[@]}"; do
  [ -f "$prefix/bin/Qt6Core.dll" ] && qt=$prefix
done
[ -n "$qt" ] || { echo "No Qt among the prefixes: $3" >&2; exit 1; }
qt_source_version=$(cat "$qt/DEBIAN-SOURCE-VERSION")
cp "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$root/"
mkdir -p "$root/platforms" "$root/styles"
cp "$qt/plugins/platforms/qwindows.dll" "$root/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$root/styles/"
runtime_dlls | xargs -I{} cp {} "$root/"

# The libraries' own DLLs (libheif and libde265) that the programs load, and
# those these load in turn.
imported_dlls() {
  "$cross_prefix-objdump" -p "$@" | sed -nE 's/^\s*DLL Name: //p' | sort -u
}
library_dll() {
  local prefix
  for prefix in "${prefixes[@]}"; do
    [ "$prefix" = "$qt" ] && continue
    [ -f "$prefix/bin/$1" ] && { echo "$prefix/bin/$1"; return 0; }
  done
  return 1
}
while :; do
  added=0
  while read -r dll; do
    [ -e "$root/$dll" ] && continue
    found=$(library_dll "$dll") || continue
    cp "$found" "$root/"
    added=1
  done < <(imported_dlls "$root"/*.exe "$root"/*.dll)
  ((added)) || break
done
find "$root" \( -name '*.exe' -o -name '*.dll' \) -exec "$cross_prefix-strip" {} +

# Crovanta's own licence, then each library's own licence texts, under its
# name without the version.
mkdir -p "$root/licenses/crovanta"
cp "$windows_root/LICENSE" "$root/licenses/crovanta/LICENSE"
for prefix in "${prefixes[@]}"; do
  library=$(basename "$prefix")
  library=${library%%-[0-9]*}
  [ "$library" = googletest ] && continue  # only the tests link it
  mkdir -p "$root/licenses/$library"
  cp -r "$prefix"/licenses/. "$root/licenses/$library/"
  # Which source it was built from, for those who want it or rebuild it.
  cp "$prefix/DEBIAN-SOURCE-VERSION" "$root/licenses/$library/debian-source-version.txt"
done
# zlib's licence is the comment that opens its header.
mkdir -p "$root/licenses/zlib"
sed -n '/^\/\* zlib.h/,/\*\//p' /usr/x86_64-w64-mingw32/include/zlib.h >"$root/licenses/zlib/LICENSE"
# The MinGW-w64 run-time and the GCC run-time library: linked into
# crovanta-batch.exe, beside crovanta.exe as DLLs.
mkdir -p "$root/licenses/mingw-w64-runtime"
cp /usr/share/doc/mingw-w64-common/copyright "$root/licenses/mingw-w64-runtime/mingw-w64.txt"
cp "/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright" \
  "$root/licenses/mingw-w64-runtime/gcc-runtime.txt"

cat >"$root/README.txt" <<EOF
Crovanta $version for 64-bit Windows

Crovanta cuts pixels off the four edges of BMP, PNG, JPEG, GIF, WebP, HEIC,
HEIF and AVIF images and resizes them, in batches; every result lands in a
folder "new files" beside its source.

crovanta.exe is the program with its window: list the files, enter the
pixels to cut and the new size, look at one file with "Preview changes" and
press "Execute".

crovanta-batch.exe does the same from the command line, for scripts. For example:

  crovanta-batch.exe --left 30 --right 40 --top 10 --bottom 20 --width 320 photo.bmp

"crovanta-batch.exe --help" lists every option. The programs need nothing but
Windows: unpack the folder anywhere and run them from it, or install them
with crovanta-$version-x64.msi instead (a Start menu entry, and Crovanta
among the programs of "Open with" for the picture kinds it reads). The DLLs and the
folders "platforms" and "styles" belong to crovanta.exe; keep them beside it.

Crovanta is published under the MIT licence (licenses/crovanta/LICENSE).
The folder "licenses" also holds the licence texts of the libraries built
into the programs and of those beside them: Qt (qt6-base, with the third-party
code it contains), libjpeg-turbo, libpng, giflib, zlib, libwebp, Little CMS
(lcms2), libheif, libde265, dav1d and the MinGW-w64 and GCC run-time. Qt is
used under the GNU LGPL version 3: its DLLs are built unchanged from Debian's
source package qt6-base $qt_source_version and can be replaced by other
builds of the same Qt version. So are libheif (libheif.dll, with dav1d
inside) and libde265 (libde265.dll), built from Debian's source packages of
the versions in debian-source-version.txt of their folders in "licenses".

HEIC pictures are decoded by libde265, an HEVC decoder. HEVC is covered by
patents in some countries; where that matters to you, use the pictures
under the terms that apply there.
EOF
# Windows line ends for the texts a Windows user opens.
sed -i 's/$/\r/' "$root/README.txt"

mkdir -p "$out"
rm -f "$out/$name.zip"
(cd "$stage" && zip -q -r -X "$out/$name.zip" "$name")
echo "$out/$name.zip"
bash "$here/installer.sh" "$root" "$out" "$version"
