#!/usr/bin/env bash
# Makes the Windows installer crovanta-<version>-x64.msi with Debian's wixl from
# a folder laid out as the program's install folder (the one package.sh also
# zips), and packaging/windows/crovanta.wxs. Prints the installer's path.
#
#   installer.sh FOLDER OUT_DIR VERSION
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
ensure_packages wixl msitools >&2

folder=$(realpath "$1")
out=$(realpath "$2")
version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/crovanta-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Every file of the folder, one component each, in the same tree below INSTALLDIR.
(cd "$folder" && find . -type f | LC_ALL=C sort) |
  wixl-heat --prefix ./ --var var.SourceDir --directory-ref INSTALLDIR \
    --component-group ProgramFiles --win64 >"$work/files.wxs"

# wixl takes each source as a path relative to the folder of the .wxs that
# names it: everything it reads sits in the work folder.
cp "$windows_root/packaging/windows/crovanta.wxs" "$work/"
cp "$windows_root/resources/product-icon.ico" "$work/crovanta.ico"
ln -s "$folder" "$work/files"
msi="$out/crovanta-$version-x64.msi"
mkdir -p "$out"
rm -f "$msi"
(cd "$work" && wixl --arch x64 -D Win64=yes -D Version="$version" -D SourceDir=files \
  -D IconFile=crovanta.ico -o "$msi" crovanta.wxs files.wxs) >&2

# Another build of the same version replaces the installed one (each build has
# a product code of its own): the upgrade's range takes in its upper end, the
# version itself, as AllowSameVersionUpgrades would have it, which wixl lacks.
include_maximum=512
msiinfo export "$msi" Upgrade | tr -d '\r' |
  awk -F'\t' -v bit=$include_maximum 'BEGIN { OFS = "\t" }
    NR > 3 && $7 == "WIX_UPGRADE_DETECTED" && int($5 / bit) % 2 == 0 { $5 += bit; found = 1 }
    { print } END { exit !found }' >"$work/Upgrade.idt" ||
  { echo "installer.sh: $msi has no upgrade row to widen" >&2; exit 1; }
(cd "$work" && msibuild "$msi" -i Upgrade.idt) >&2
echo "$msi"
