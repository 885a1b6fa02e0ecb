#!/usr/bin/env bash
# Checks that Windows programs and DLLs ask for address-space layout
# randomisation with high-entropy addresses and for data execution prevention:
# the flags of their PE headers that the linker's --dynamicbase,
# --high-entropy-va and --nxcompat set.
#
#   pe-flags-test.sh FILE...
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"

failed=0
for file in "$@"; do
  flags=$("$cross_prefix-objdump" -p "$file" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    if ! grep -qw "$flag" <<<"$flags"; then
      echo "FAILED: $file lacks $flag in its PE header" >&2
      failed=1
    fi
  done
done
((failed == 0)) || exit 1
echo "ASLR with high-entropy addresses and DEP in the PE headers of $# files: OK"
