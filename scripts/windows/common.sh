# Shared by the Windows scripts: where the cache lives, the cross compilers,
# installing Debian packages, and fetching Debian source packages.
# Sourced, not run: the variables below are for the scripts that source it.
# shellcheck shell=bash disable=SC2034

windows_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cache_root="${CROVANTA_CACHE:-$HOME/.cache/crovanta}/windows"
mkdir -p "$cache_root"

# Qt 6 and std::thread need the POSIX thread model of MinGW-w64.
cross_prefix=x86_64-w64-mingw32
cross_cc=$cross_prefix-gcc-posix
cross_cxx=$cross_prefix-g++-posix
cross_jobs=2

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

apt_updated=0
apt_update_once() {
  ((apt_updated)) || as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
  apt_updated=1
}

# Installs the named Debian packages that are not installed yet.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  apt_update_once
  DEBIAN_FRONTEND=noninteractive as_root apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
}

# apt-get source needs deb-src lines; add one per binary entry of the machine's
# archive (deb822 or one-line form) unless the sources already have them.
ensure_deb_src() {
  local dir=/etc/apt/sources.list.d
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list "$dir"; then
    return 0
  fi
  local f added=0
  for f in "$dir"/*.sources; do
    [ -e "$f" ] || continue
    grep -qE '^Types:.*\bdeb\b' "$f" || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" | as_root tee "$dir/crovanta-src-$(basename "$f")" >/dev/null
    added=1
  done
  for f in /etc/apt/sources.list "$dir"/*.list; do
    [ -e "$f" ] || continue
    grep -qE '^deb ' "$f" || continue
    sed -nE 's/^deb /deb-src /p' "$f" | as_root tee "$dir/crovanta-src-$(basename "$f")" >/dev/null
    added=1
  done
  if ((added)); then
    apt_updated=0
    apt_update_once
  fi
}

# The versions of a source package that the package lists name, newest first.
source_versions() {
  apt-cache showsrc "$1" 2>/dev/null | sed -nE 's/^Version: //p' | sort -urV
}

# Cache entries are named <name>-<version>; a Debian epoch ("1:") is left out.
cache_entry() {
  echo "$cache_root/$1-${2#*:}"
}

# The pkg-config files name the folder a library was installed into; they get
# the entry's final name. libtool's archives would lead linkers to the old one.
settle_prefix() {
  local partial=$1 final=$2 pc
  while IFS= read -r -d '' pc; do
    sed -i "s|$partial|$final|g" "$pc"
  done < <(find "$partial" -name '*.pc' -print0)
  find "$partial" -name '*.la' -delete
}

# Prints the cache entry of Debian source package $2 under the name $1, building
# it with "$3 <source dir> <prefix>" when it is not cached yet. $4, when given,
# is the one version that will do. Otherwise the newest
# version is tried first; when the archive does not hold its source (a security
# update's binaries can be ahead of the source the mirror keeps), the next one.
# The build installs into "<entry>.partial" and renames it at the end, so an
# interrupted build never leaves an entry that counts as complete.
cached_build() {
  # It runs as $(cached_build ...), where bash drops errexit: without it a
  # failed build step would go unnoticed and its entry count as complete.
  set -e
  local name=$1 package=$2 builder=$3 version entry work
  local versions=${4:-}
  [ -n "$versions" ] || versions=$(source_versions "$package")
  [ -n "$versions" ] || { echo "No source of $package in the package lists" >&2; return 1; }
  for version in $versions; do
    entry=$(cache_entry "$name" "$version")
    if [ -d "$entry" ]; then
      echo "$entry"
      return 0
    fi
    # The unpacked source and its build folder stay until the entry is complete,
    # so a build that was stopped goes on where it stopped.
    work="$cache_root/src/$name-${version#*:}"
    if [ ! -e "$work/.unpacked" ]; then
      rm -rf "$work"
      mkdir -p "$work"
      if ! (cd "$work" && apt-get source -qq --only-source "$package=$version" >fetch.log 2>&1); then
        echo "The archive holds no source of $package $version; trying an older version" >&2
        grep -m1 '^E:' "$work/fetch.log" | sed 's/^/  /' >&2 || true
        rm -rf "$work"
        continue
      fi
      touch "$work/.unpacked"
    fi
    echo "Building $name $version for Windows" >&2
    rm -rf "$entry.partial"
    mkdir -p "$entry.partial"
    local source_dir
    source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
    local started=$SECONDS
    "$builder" "$source_dir" "$entry.partial" >&2
    echo "$version" >"$entry.partial/DEBIAN-SOURCE-VERSION"
    settle_prefix "$entry.partial" "$entry"
    mv "$entry.partial" "$entry"
    echo "Built $name $version in $((SECONDS - started)) s" >&2
    rm -rf "$work"
    echo "$entry"
    return 0
  done
  echo "The archive holds the source of no version of $package" >&2
  return 1
}

# A Linux path as Windows programs under Wine see it: on drive Z:.
wine_path() {
  local path
  path=$(realpath "$1")
  echo "Z:${path//\//\\}"
}

# The C++ run-time DLLs of the POSIX thread model that Qt's DLLs and the
# programs with Qt load (those without Qt carry the run-time inside).
runtime_dlls() {
  local name
  for name in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    local found
    found=$("$cross_cxx" -print-file-name="$name")
    [ -f "$found" ] || { echo "No $name for $cross_cxx" >&2; return 1; }
    echo "$found"
  done
}

# Wine's search path for a program with Qt run from the build: Qt's DLLs in
# the Qt cache entry $1, and the folders of the run-time DLLs.
qt_program_dll_folders() {
  local folders=("$(wine_path "$1/bin")") dll
  while read -r dll; do
    folders+=("$(wine_path "$(dirname "$dll")")")
  done < <(runtime_dlls)
  printf '%s\n' "${folders[@]}" | awk '!seen[$0]++' | paste -sd ';' -
}

# Wine's search path for the libraries' own DLLs (libheif, libde265) that the
# programs run from the build load: the bin folders of the cache entries
# "$1" (separated by ";") that hold DLLs.
library_dll_folders() {
  local prefixes prefix folders=()
  IFS=';' read -r -a prefixes <<<"$1"
  for prefix in "${prefixes[@]}"; do
    compgen -G "$prefix/bin/*.dll" >/dev/null && folders+=("$(wine_path "$prefix/bin")")
  done
  ((${#folders[@]})) || return 0
  (IFS=';'; echo "${folders[*]}")
}
