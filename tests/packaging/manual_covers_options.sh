#!/bin/sh
# manual_covers_options.sh PROGRAM PAGE: fails when an option that PROGRAM's
# --help lists has no entry of its own in the roff source PAGE, that is, no
# tag line (the line after .TP) that names it.
set -eu
program=$1
page=$2
listed=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$listed" ] || { echo "no options found in the help of $program"; exit 1; }
# Options are written "\-\-name" in the page; the tags name them after .TP.
described=$(awk 'tag { print } { tag = ($0 == ".TP") }' "$page" |
            grep -o -- '\\-\\-[a-z]\+\(\\-[a-z]\+\)*' | sed 's/\\-/-/g' | sort -u)
missing=$(printf '%s\n' "$listed" | grep -v -x -F -e "$described" || true)
if [ -n "$missing" ]; then
  echo "options of the help with no entry in $page:" $missing
  exit 1
fi
