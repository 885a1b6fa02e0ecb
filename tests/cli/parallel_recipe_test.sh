#!/usr/bin/env bash
# The README's recipe for spreading a batch over machines, run here on one:
# a NUL-separated file list cut into pieces by GNU parallel, several pieces of
# crovanta-batch --files-from - at once. Its result tree must equal, byte for
# byte, that of one plain run over the same list.
#   parallel_recipe_test.sh CROVANTA_BATCH SAMPLE_BMP
set -euo pipefail
# shellcheck source=picture_tree.sh
source "$(dirname "$0")/picture_tree.sh"
batch=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
options=(--top 3 --left 5 --width 150 --keep-going)

# 24 different sources (8 cuts of the sample in 3 formats), spread over 12
# folders as 288 files with spaces in their names, and in one folder a damaged
# file and a file of another kind, so pieces fail as well.
make_picture_tree "$batch" "$sample" "$work"
printf 'BM\001' > "$work/tree/folder 7/damaged.bmp"
echo notes > "$work/tree/folder 7/notes.txt"
cp -r "$work/tree" "$work/plain"
mv "$work/tree" "$work/pieces"

status=0
find "$work/plain" -name 'new files' -prune -o -type f -print0 |
  "$batch" --null --files-from - "${options[@]}" 2> "$work/plain.err" || status=$?
[ "$status" -eq 1 ] || { echo "the plain run ended with $status, not 1"; cat "$work/plain.err"; exit 1; }

# The recipe, with small pieces so that several run at once.
status=0
find "$work/pieces" -name 'new files' -prune -o -type f -print0 |
  parallel --pipe --recend '\0' -N 20 -j 4 --joblog "$work/pieces.log" \
    "$batch" --null --files-from - "${options[@]}" 2> "$work/pieces.err" || status=$?
pieces=$(($(wc -l < "$work/pieces.log") - 1))
failed=$(awk 'NR > 1 && $7 != 0' "$work/pieces.log" | wc -l)
[ "$pieces" -ge 14 ] || { echo "only $pieces pieces ran"; exit 1; }
if [ "$failed" -lt 1 ] || [ "$status" -ne "$failed" ]; then
  echo "parallel ended with $status for $failed failed pieces"
  cat "$work/pieces.log"
  exit 1
fi

results=$(find "$work/plain" -path '*/new files/*' -type f | wc -l)
[ "$results" -eq 288 ] || { echo "the plain run wrote $results results, not 288"; exit 1; }
diff -r "$work/plain" "$work/pieces" || { echo "the trees differ"; exit 1; }
echo "$pieces pieces, $failed of them failing, wrote the same $results results as one run"
