#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Crovanta need.
# Safe to run again: it only calls apt-get when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev libglib2.0-dev
  libwebp-dev libheif-dev liblcms2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64 meson nasm webp libheif-examples
  xvfb xauth fonts-dejavu-core
  clang ccache shellcheck
  desktop-file-utils appstream lintian man-db groff-base dpkg-dev file
  parallel bash-completion
  openssh-server openssh-client iproute2 slurm-wlm munge bindfs
  msitools wixl xdotool x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
