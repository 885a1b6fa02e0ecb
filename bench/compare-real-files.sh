#!/usr/bin/env bash
# Whether two builds of crovanta-batch give the same results for real files:
#   bench/compare-real-files.sh OLD_BATCH NEW_BATCH LIST
# LIST names one image file a line (find / -iname '*.png' ... > LIST, say).
# Each file is read by both and written as BMP; the script prints every file
# whose result or exit status differs, and a count at the end.
set -uo pipefail
old=$1 new=$2 list=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
same=0 differ=0
while IFS= read -r file; do
  for build in old new; do
    rm -rf "${work:?}/$build" && mkdir "$work/$build"
    program=$old; [ "$build" = new ] && program=$new
    "$program" --format bmp --out-dir="$work/$build" "$file" 2> "$work/$build.err"
    echo "status $?" >> "$work/$build.err"
  done
  if cmp -s "$work/old.err" "$work/new.err" && diff -r -q "$work/old" "$work/new" > /dev/null; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "differs: $file"
  fi
done < "$list"
echo "$same files give the same result, $differ differ"
