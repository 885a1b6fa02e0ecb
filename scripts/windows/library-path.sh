#!/usr/bin/env bash
# Prints Wine's search path for the libraries' DLLs (libheif, libde265) that
# the programs in build-windows load, for running them by hand:
#   WINEPATH=$(bash scripts/windows/library-path.sh) scripts/windows/wine.sh run PROGRAM
set -euo pipefail
source "$(dirname "$0")/common.sh"
library_dll_folders "$(bash "$(dirname "$0")/build-deps.sh")"
