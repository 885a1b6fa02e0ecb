#!/usr/bin/env bash
# Installs what the benchmarks need beyond the build: the desktop background
# photographs that codec_bench scales up into camera-sized inputs.
set -euo pipefail

if ! dpkg-query -W -f='${Status}' mate-backgrounds 2>/dev/null | grep -q "install ok installed"; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends mate-backgrounds
fi
