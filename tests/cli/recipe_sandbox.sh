# shellcheck shell=bash
# Sourced by the recipe tests that make machines of their own (ssh, Slurm),
# each run as TEST CROVANTA_BATCH SAMPLE_BMP: their arguments (batch, sample,
# script), skip and fail, the sandbox they run in, and the picture tree with a
# damaged picture that a plain run gets whole.
# shellcheck source=picture_tree.sh
source "$(dirname "${BASH_SOURCE[0]}")/picture_tree.sh"
batch=$(realpath "$1")
sample=$(realpath "$2")
script=$(realpath "$0")

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

# run_in_sandbox VARIABLE WHY_ROOT TOOL... -- ARGUMENT...
# Unless VARIABLE is set (the test runs inside already), skips without root or
# a tool, and runs the test again with ARGUMENTs as the first process of new
# network, process, mount and host-name namespaces, so that no address but
# those of its own links is used and no process outlives it; 150 s at most.
run_in_sandbox() {
  local variable=$1 whyRoot=$2
  shift 2
  if [ -n "${!variable:-}" ]; then return 0; fi
  [ "$(id -u)" -eq 0 ] || skip "it needs root, $whyRoot"
  while [ "$1" != -- ]; do
    command -v "$1" > /dev/null || skip "$1 is missing (scripts/install-deps.sh installs it)"
    shift
  done
  shift
  unshare --net --pid --mount --uts --fork true 2> /dev/null || skip "unshare cannot make namespaces here"
  exec timeout -k 5 150 unshare --net --pid --mount --uts --fork --kill-child --mount-proc \
    env "$variable=1" bash "$script" "$@"
}

# make_recipe_tree: $work/tree (make_picture_tree) with a damaged picture in
# "folder 7", and $work/plain, the same tree with that picture whole.
make_recipe_tree() {
  make_picture_tree "$batch" "$sample" "$work"
  cp -r "$work/tree" "$work/plain"
  printf 'BM\001' > "$work/tree/folder 7/damaged.bmp"
  mend "$work/plain"
}

# mend TREE: the damaged picture made whole.
mend() { cp "$work/made/bmp/photo-4.bmp" "$1/folder 7/damaged.bmp"; }
