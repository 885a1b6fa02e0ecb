#!/usr/bin/env bash
# Installs the Windows installer into a fresh Wine prefix on a virtual display
# and checks what a Windows user would meet: an earlier version replaced by
# it, the programs in Program Files\Crovanta running from there with the PE
# hardening flags, the Start menu entry starting Crovanta, the entry among the
# installed programs, "Open with" registered for exactly the picture kinds
# without taking any kind over, its command run once per file of a selection
# as Explorer does, all at once, giving one window with every file listed,
# another build of the same version installed over it replacing it, and an
# uninstall that leaves nothing behind.
#
#   installer-test.sh MSI
#
# With SCREENSHOTS set to a folder, the display is saved there as PNG once
# the Start menu entry's Crovanta shows.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"

# The picture kinds the installer registers, as its source lists them (a unit
# test ties that list to the program's file-kind table).
mapfile -t kinds < <(grep -oE 'SupportedTypes" Name="\.[a-z0-9]+"' "$windows_root/packaging/windows/crovanta.wxs" |
  sed -E 's/.*Name="(.*)"/\1/' | LC_ALL=C sort)
((${#kinds[@]})) || { echo "No picture kinds in crovanta.wxs" >&2; exit 1; }

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

if [ "${1:-}" != --inside ]; then
  ensure_packages msitools wixl xvfb xauth x11-utils xdotool
  [ -z "${SCREENSHOTS:-}" ] || ensure_packages x11-apps netpbm
  unset WINEPATH  # only what the installer puts in place
  msi=$(realpath "$1")
  work=$(mktemp -d "${TMPDIR:-/tmp}/crovanta-installer-test.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  # An earlier version made of the same files, to be replaced by this one.
  msiextract -C "$work/earlier" "$msi" >/dev/null
  earlier=$(bash "$here/installer.sh" "$work/earlier/Crovanta" "$work" 0.9.0)
  # Another build of this version, told apart by its README.
  msiextract -C "$work/again" "$msi" >/dev/null
  echo "Built again." >>"$work/again/Crovanta/README.txt"
  version=$(sed -nE 's/.*crovanta-([0-9.]+)-x64\.msi$/\1/p' <<<"$msi")
  again=$(bash "$here/installer.sh" "$work/again/Crovanta" "$work/again" "$version")
  "$here/wine.sh" desktop-session bash "$0" --inside "$msi" "$earlier" "$again" "$work"
  exit
fi

msi=$2
earlier=$3
again=$4
work=$5
wine() { "$here/wine.sh" run "$@"; }
drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/Crovanta"

# The registry as text (UTF-8, Unix line ends).
registry() {
  wine regedit /E "$(wine_path "$work")\\registry.reg"
  iconv -f UTF-16LE -t UTF-8 "$work/registry.reg" | tr -d '\r'
}
# One value of one key, as reg query shows it; empty when missing.
value_of() {
  wine reg query "$1" ${2:+/v "$2"} 2>/dev/null | tr -d '\r' |
    sed -nE "s/^ +${2:-\(Default\)} +REG_[A-Z_]+ *//p"
}
# The default value of each picture kind's key, one line per kind.
kind_defaults() {
  local kind
  for kind in "${kinds[@]}"; do echo "$kind=$(value_of "HKCR\\$kind")"; done
}
# The uninstall entries named Crovanta, as "version publisher".
installed_entries() {
  local key
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null | tr -d '\r' |
    grep '^HKEY' | while read -r key; do
    [ "$(value_of "$key" DisplayName)" = Crovanta ] || continue
    echo "$(value_of "$key" DisplayVersion) $(value_of "$key" Publisher)"
  done
}
crovanta_windows() { xdotool search --onlyvisible --name '^Crovanta$' 2>/dev/null | wc -l; }
wait_for_window() {
  local _
  for _ in $(seq 120); do
    (($(crovanta_windows) > 0)) && return 0
    sleep 0.5
  done
  fail "no window \"Crovanta\" within a minute"
}
close_crovanta() {
  local _
  wine taskkill /f /im crovanta.exe >/dev/null 2>&1 || true
  for _ in $(seq 60); do
    (($(crovanta_windows) == 0)) && return 0
    sleep 0.5
  done
  fail "Crovanta's window stayed after taskkill"
}

registry_before=$(registry)
defaults_before=$(kind_defaults)
(cd "$drive_c" && find . | LC_ALL=C sort) >"$work/files-before"

echo "Installing version 0.9.0, then this one over it"
wine msiexec /i "$(wine_path "$earlier")" /qn
[ "$(installed_entries)" = "0.9.0 Balvorn" ] || fail "the earlier version is not listed: $(installed_entries)"
wine msiexec /i "$(wine_path "$msi")" /qn
version=$(sed -nE 's/.*crovanta-([0-9.]+)-x64\.msi$/\1/p' <<<"$msi")
[ "$(installed_entries)" = "$version Balvorn" ] ||
  fail "installed programs after the upgrade: '$(installed_entries)', not only $version by Balvorn"
grep -qi 'ProductIcon"="C:\\\\windows\\\\Installer\\\\.*crovanta.ico' <<<"$(registry)" ||
  fail "the installed program has no icon"

for expected in crovanta.exe crovanta-batch.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
  platforms/qwindows.dll styles/qwindowsvistastyle.dll libstdc++-6.dll README.txt \
  licenses/crovanta/LICENSE licenses/qt6-base licenses/libjpeg-turbo licenses/libpng \
  licenses/giflib licenses/zlib licenses/mingw-w64-runtime libheif.dll libde265.dll \
  licenses/libheif licenses/libde265 licenses/dav1d licenses/libwebp licenses/lcms2; do
  [ -e "$folder/$expected" ] || fail "Program Files\\Crovanta has no $expected"
done
mapfile -t binaries < <(find "$folder" -name '*.exe' -o -name '*.dll')
bash "$here/pe-flags-test.sh" "${binaries[@]}"

mkdir -p "$work/pictures"
cp "$windows_root/samples/photo.bmp" "$work/pictures/"
picture=$(wine_path "$work/pictures/photo.bmp")
wine "$folder/crovanta-batch.exe" --width 320 "$picture"
[ -s "$work/pictures/new files/photo.bmp" ] || fail "the installed crovanta-batch.exe wrote no result"
rm -r "$work/pictures/new files"

echo "Checking the registry"
supported=$(wine reg query 'HKCR\Applications\crovanta.exe\SupportedTypes' | tr -d '\r' |
  sed -nE 's/^ +(\.[a-z0-9]+) +REG_SZ.*/\1/p' | LC_ALL=C sort | paste -sd ' ' -)
[ "$supported" = "${kinds[*]}" ] || fail "SupportedTypes lists '$supported', not '${kinds[*]}'"
for kind in "${kinds[@]}"; do
  wine reg query "HKCR\\$kind\\OpenWithProgids" /v Crovanta.Image >/dev/null 2>&1 ||
    fail "$kind does not name Crovanta.Image among the programs that open it"
done
[ "$(kind_defaults)" = "$defaults_before" ] || fail "the installer changed a picture kind's default program"
command=$(value_of 'HKCR\Crovanta.Image\shell\open\command')
[ "$command" = '"C:\Program Files\Crovanta\crovanta.exe" "%1"' ] || fail "the open command is $command"
# Explorer offers a command verb for up to 100 selected files only as a player's.
for verb in 'HKCR\Crovanta.Image\shell\open' 'HKCR\Applications\crovanta.exe\shell\open'; do
  [ "$(value_of "$verb" MultiSelectModel)" = Player ] || fail "$verb is offered for few files at once"
done

echo "Starting Crovanta from its Start menu entry"
shortcut=$(find "$drive_c" -path '*/Start Menu/Programs/Crovanta.lnk' | head -n1)
[ -n "$shortcut" ] || fail "no Start menu entry Crovanta"
wine start /unix "$shortcut"
wait_for_window
if [ -n "${SCREENSHOTS:-}" ]; then
  sleep 2  # the window's first painting
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$SCREENSHOTS/start-menu.png"
fi
close_crovanta

# Explorer runs the verb's command once per selected file, one right after the
# other: every start but one hands its photo to the first and ends.
selected=12
echo "Opening $selected photos with Crovanta as \"Open with\" on a selection does"
for i in $(seq "$selected"); do cp "$windows_root/samples/photo.bmp" "$work/pictures/photo-$i.bmp"; done
for i in $(seq "$selected"); do
  wine start /ProgIDOpen Crovanta.Image "$(wine_path "$work/pictures/photo-$i.bmp")" &
done
wait
wait_for_window
starts() { pgrep -fc 'crovanta\.exe' || true; }
for _ in $(seq 120); do
  (($(starts) <= 1)) && break
  sleep 0.5
done
(($(starts) == 1)) || fail "$(starts) programs run for one selection"
sleep 2
(($(crovanta_windows) == 1)) || fail "$(crovanta_windows) windows show for one selection"
# The photos are listed when "Execute" writes their results. The button lies
# at (200, 472) of the main window's client area, and Wine draws the frame
# inside the X window: even borders left, right and below, the caption on top.
window=$(xdotool search --onlyvisible --name '^Crovanta$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(((WIDTH - 400) / 2))
top=$((HEIGHT - 500 - border))
xdotool mousemove --window "$window" $((border + 200)) $((top + 472)) click 1
results() { find "$work/pictures/new files" -name 'photo-*.bmp' -size +0 2>/dev/null | wc -l; }
for _ in $(seq 120); do
  (($(results) == selected)) && break
  sleep 0.5
done
(($(results) == selected)) || fail "$(results) of the $selected photos opened with Crovanta were in its list"
close_crovanta

echo "Installing another build of this version over it"
wine msiexec /i "$(wine_path "$again")" /qn
[ "$(installed_entries)" = "$version Balvorn" ] ||
  fail "installed programs after the same version again: '$(installed_entries)', not only $version by Balvorn"
grep -q "Built again." "$folder/README.txt" || fail "the other build of $version left the old files in place"

echo "Uninstalling"
wine msiexec /x "$(wine_path "$again")" /qn
[ -z "$(installed_entries)" ] || fail "Crovanta is still among the installed programs"
(cd "$drive_c" && find . | LC_ALL=C sort) >"$work/files-after"
left=$(comm -13 "$work/files-before" "$work/files-after" | grep -i crovanta || true)
[ -z "$left" ] || fail "the uninstall left files behind: $left"
# Registry keys and values that name Crovanta or its maker and were not there before.
left=$(diff <(echo "$registry_before") <(registry) | grep '^>' | grep -iE 'crovanta|balvorn' || true)
[ -z "$left" ] || fail "the uninstall left registry entries behind: $left"
for kind in "${kinds[@]}"; do
  if wine reg query "HKCR\\$kind\\OpenWithProgids" /v Crovanta.Image >/dev/null 2>&1; then
    fail "$kind still names Crovanta.Image"
  fi
done
echo "The installer installs, upgrades, opens pictures, reinstalls and uninstalls without a trace: OK"
