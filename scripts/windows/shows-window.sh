#!/usr/bin/env bash
# Inside `wine.sh desktop-session`: starts a Windows program and waits until a
# window with the given title is on the display; with SCREENSHOT set, saves
# the whole display there as PNG once it is. Fails when the program ends or no
# such window comes within a minute. The program is left running; the end of
# the session stops it.
#
#   shows-window.sh TITLE PROGRAM ARGS...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
ensure_packages x11-utils
[ -z "${SCREENSHOT:-}" ] || ensure_packages x11-apps netpbm
title=$1
shift

"$here/wine.sh" run "$@" &
program=$!
for _ in $(seq 120); do
  if xwininfo -root -tree | grep -qF "\"$title\": ("; then
    if [ -n "${SCREENSHOT:-}" ]; then
      sleep 2  # the window's first painting
      xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$SCREENSHOT"
    fi
    echo "$* shows its window \"$title\""
    exit 0
  fi
  if ! kill -0 "$program" 2>/dev/null; then
    echo "FAILED: $* ended without showing a window \"$title\"" >&2
    exit 1
  fi
  sleep 0.5
done
echo "FAILED: $* showed no window \"$title\" within a minute" >&2
exit 1
