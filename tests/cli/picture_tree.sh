# shellcheck shell=bash
# Sourced by the recipe tests: make_picture_tree BATCH SAMPLE WORK makes
# WORK/made/{bmp,png,jpg}/photo-CUT.* (8 cuts of the sample in 3 formats) and
# WORK/tree, 12 folders with spaces in their names holding those 24 sources as
# 288 pictures, so that a list of it splits into many pieces.
make_picture_tree() {
  local batch=$1 sample=$2 work=$3 cut format folder made
  mkdir -p "$work/made" "$work/tree"
  for cut in 0 4 8 12 16 20 24 28; do
    cp "$sample" "$work/made/photo-$cut.bmp"
    for format in bmp png jpg; do
      "$batch" --bottom "$cut" --right "$((2 * cut))" --format "$format" --out-dir "$work/made/$format" \
        "$work/made/photo-$cut.bmp"
    done
  done
  for folder in $(seq 1 12); do
    mkdir "$work/tree/folder $folder"
    for made in "$work"/made/{bmp,png,jpg}/*; do
      cp "$made" "$work/tree/folder $folder/picture $(basename "$made")"
    done
  done
}
