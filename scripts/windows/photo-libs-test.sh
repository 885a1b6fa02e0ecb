#!/usr/bin/env bash
# Links a small program against the photo-format libraries built for Windows
# (libheif and libde265 as DLLs, dav1d inside libheif, libwebp and Little CMS
# static) the way the programs are linked, runs it under Wine with nothing on
# the search path but the two DLLs' folders, and checks that each library
# answers with the version of its source package and that libheif has its
# HEVC and AV1 decoders. The DLLs must carry their own run-time: they load
# without MinGW's DLLs.
#
#   photo-libs-test.sh ["PREFIX;PREFIX..."]   (default: what build-deps.sh prints)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"

given=${1:-$(bash "$here/build-deps.sh")}
IFS=';' read -r -a roots <<<"$given"
entry_of() {
  local root
  for root in "${roots[@]}"; do
    [[ "$(basename "$root")" == "$1"-[0-9]* ]] && { echo "$root"; return 0; }
  done
  echo "No $1 among the prefixes: $given" >&2
  return 1
}
upstream_version() { sed -E 's/^[0-9]+://; s/-[^-]*$//' "$1/DEBIAN-SOURCE-VERSION"; }

heif=$(entry_of libheif)
de265=$(entry_of libde265)
webp=$(entry_of libwebp)
lcms2=$(entry_of lcms2)
pc_dirs=$(printf '%s/lib/pkgconfig:' "${roots[@]}")
export PKG_CONFIG_LIBDIR=${pc_dirs%:} PKG_CONFIG_PATH=
unset WINEPATH

work=$(mktemp -d "${TMPDIR:-/tmp}/crovanta-photo-libs.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046 # pkg-config's flags are words
"$cross_cc" -O2 -o "$work/photo-libs-check.exe" "$here/photo-libs-check.c" \
  $(pkg-config --cflags libheif libwebpdemux libwebp lcms2) \
  $(pkg-config --libs libheif libwebpdemux libwebp lcms2) -static-libgcc

# Only Windows' own DLLs and each other: a DLL that needs MinGW's run-time DLLs
# would not load from the zip on a Windows without them.
for dll in "$heif"/bin/*.dll "$de265"/bin/*.dll; do
  imports=$("$cross_prefix-objdump" -p "$dll" | sed -nE 's/^\s*DLL Name: //p' |
    grep -viE '^(kernel32|msvcrt|user32|advapi32|ws2_32|api-ms-win-.*|libde265|libheif)\.dll$' || true)
  [ -z "$imports" ] || { echo "FAILED: $(basename "$dll") needs $imports" >&2; exit 1; }
done

export WINEPATH
WINEPATH="$(wine_path "$heif/bin");$(wine_path "$de265/bin")"
"$here/wine.sh" run "$work/photo-libs-check.exe" | tr -d '\r' >"$work/answers"
lcms2_version=$(upstream_version "$lcms2")
cat >"$work/expected" <<EXPECTED
libheif $(upstream_version "$heif")
hevc-decoder yes
av1-decoder yes
libwebp $(upstream_version "$webp")
libwebpdemux $(upstream_version "$webp")
lcms2 $(tr -d . <<<"$lcms2_version")0
EXPECTED
if ! diff -u "$work/expected" "$work/answers"; then
  echo "FAILED: the photo-format libraries for Windows answer otherwise (above)" >&2
  exit 1
fi
echo "The photo-format libraries load under Wine with their decoders: OK"
