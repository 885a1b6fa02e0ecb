#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, the address and the
# undefined-behaviour sanitizers, and runs each one for a while; any finding
# (a crash, a sanitizer report, a leak, a timeout, memory past the limit)
# fails the script and leaves its reproducer in build-fuzz/findings/.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# The default is 20 seconds for each of fuzz_bmp, fuzz_png, fuzz_jpeg, fuzz_gif
# and fuzz_batch. The corpus grows in build-fuzz/corpus/ and is kept between
# runs, so repeated or longer runs go on where the last one stopped.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

seconds=${1:-20}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(fuzz_bmp fuzz_png fuzz_jpeg fuzz_gif fuzz_batch)

build="build-fuzz"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCROVANTA_FUZZ=ON -DCROVANTA_WARNINGS_AS_ERRORS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"
"$build/fuzz/make_fuzz_seeds" "$build/seeds"
mkdir -p "$build/findings"
# fuzz_batch writes its sources and results here, not in the system's folder.
rm -rf "$build/tmp" && mkdir -p "$build/tmp"
export TMPDIR=$PWD/$build/tmp

# The seed folder and the dictionary of a target's format.
seeds_of() { case $1 in fuzz_bmp) echo bmp;; fuzz_png) echo png;; fuzz_jpeg) echo jpeg;; fuzz_gif) echo gif;; *) echo batch;; esac; }

for target in "${targets[@]}"; do
  kind=$(seeds_of "$target")
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # A fixed seed (CROVANTA_FUZZ_SEED, default 1) makes a run repeatable; 0 picks a new one.
  options=(-seed="${CROVANTA_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
           -artifact_prefix="$build/findings/$target-")
  [ -f "fuzz/$kind.dict" ] && options+=(-dict="fuzz/$kind.dict")
  log="$build/findings/$target.log"
  echo "== $target, $seconds s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      nice -n 10 "$build/fuzz/$target" "${options[@]}" "$corpus" "$build/seeds/$kind" > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target found a fault; its input is in $build/findings/"
    exit 1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
done
echo "Fuzzing: no findings"
