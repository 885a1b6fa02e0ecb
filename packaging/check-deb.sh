#!/usr/bin/env bash
# Checks a Debian package of Crovanta as a user would get it:
#   bash packaging/check-deb.sh PACKAGE.deb
# its control fields, that it holds exactly the files of deb-files.txt, that
# lintian finds no error, that its metadata fits together, and that the
# programs extracted from it run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() { echo "check-deb.sh: $*" >&2; exit 1; }
field() { dpkg-deb --field "$deb" "$1"; }

project_version=$(sed -n 's/^project(Crovanta VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")
[ "$(field Package)" = crovanta ] || fail "package name is '$(field Package)', not crovanta"
[ "$(field Version)" = "$project_version" ] || fail "version $(field Version) is not the project's $project_version"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
# dpkg-shlibdeps found the libraries the two programs link.
for library in libc6 libstdc++6 libqt6widgets6 libjpeg62-turbo libpng16-16 libgif7 libwebp7 libwebpdemux2 \
    libheif1 liblcms2-2; do
  field Depends | grep -q "\b$library\b" || fail "Depends lacks $library: $(field Depends)"
done

dpkg-deb --extract "$deb" "$root"
expected=$(LC_ALL=C sort "$here/deb-files.txt")
actual=$(cd "$root" && find . -type f | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  fail "the package's files differ from deb-files.txt (- expected, + found)"
fi
echo "files: as listed"

# lintian ends with a failure on any error; warnings are shown, not fatal.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "lintian: no errors"
# The programs are built with the distribution's hardening: lintian notes none missing.
hardening=$(lintian --display-info --tag-display-limit 0 "$deb" 2>/dev/null | grep 'hardening-' || true)
[ -z "$hardening" ] || fail "lintian finds hardening missing: $hardening"
echo "lintian: hardened"

appstreamcli validate-tree --no-net "$root" || fail "the installed metadata does not fit together"

batch="$root/usr/bin/crovanta-batch"
"$batch" --version | grep -qx "crovanta-batch [0-9][0-9.]*" || fail "crovanta-batch --version"
if ldd "$root/usr/bin/crovanta" | grep -q "not found"; then fail "crovanta lacks a library"; fi

work="$root/work"
mkdir "$work"
cp "$here/../samples/photo.bmp" "$work/"
"$batch" --left 30 --right 40 --top 10 --bottom 20 --width 320 "$work/photo.bmp"
file "$work/new files/photo.bmp" | grep -q "320 x 226" ||
  fail "the sample's result is not 320 x 226: $(file "$work/new files/photo.bmp")"
echo "the packaged crovanta-batch ran: $("$batch" --version)"

bash "$here/../tests/packaging/bash_completion_test.sh" \
  "$root/usr/share/bash-completion/completions/crovanta-batch" "$batch" || fail "the packaged bash completion"
echo "the packaged bash completion completes options and file names"
