#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, the address and the
# undefined-behaviour sanitizers, and runs them.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#     Each target for a while (default 20 seconds each for fuzz_bmp, fuzz_png,
#     fuzz_jpeg, fuzz_jpeg_parallel, fuzz_gif, fuzz_webp, fuzz_heif, fuzz_batch,
#     fuzz_exif and fuzz_colour), one after the other; the first
#     finding (a crash, a sanitizer report, a leak, a timeout, memory past the
#     limit) ends the script with a failure and leaves its input in
#     build-fuzz/findings/.
#   scripts/fuzz.sh --long [HOURS] [TARGET...]
#     The deep run, for outside the tests: every target (or those named) at
#     once, each for HOURS (default 8) in libFuzzer's fork mode, which goes on
#     past a finding and saves each one's input in build-fuzz/findings/TARGET/.
#     CROVANTA_FUZZ_FORKS (default 1) sets the worker processes per target.
#     At the end it lists the findings and fails if there are any.
# Every run starts from the corpus kept in the repository (fuzz/corpus/TARGET;
# fuzz_jpeg_parallel starts from fuzz_jpeg's) and grows its own in
# build-fuzz/corpus/TARGET, kept between runs, so later runs go on where the
# last one stopped.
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

long=0
if [ "${1:-}" = --long ]; then
  long=1
  shift
  hours=${1:-8}
  shift || true
  seconds=$(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 }')
else
  seconds=${1:-20}
  shift || true
fi
targets=("$@")
((${#targets[@]})) || targets=(fuzz_bmp fuzz_png fuzz_jpeg fuzz_jpeg_parallel fuzz_gif fuzz_webp fuzz_heif
  fuzz_batch fuzz_exif fuzz_colour)

build="build-fuzz"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCROVANTA_FUZZ=ON -DCROVANTA_WARNINGS_AS_ERRORS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)"
mkdir -p "$build/findings"
# fuzz_batch writes its sources and results here, not in the system's folder.
rm -rf "$build/tmp" && mkdir -p "$build/tmp"
export TMPDIR=$PWD/$build/tmp
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp

# The options of one target's run: its dictionary, the limits, and a fixed
# seed (CROVANTA_FUZZ_SEED, default 1) so that a run can be repeated; 0 picks a new one.
options_of() {
  local target=$1 kind=${1#fuzz_}
  # The parallel JPEG decode is fuzzed on JPEG inputs like the JPEG reader's.
  kind=${kind%_parallel}
  seeds="fuzz/corpus/fuzz_$kind"
  options=(-seed="${CROVANTA_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560
           -print_final_stats=1)
  [ -f "fuzz/$kind.dict" ] && options+=(-dict="fuzz/$kind.dict")
  mkdir -p "$build/corpus/$target"
}

if ((long)); then
  forks=${CROVANTA_FUZZ_FORKS:-1}
  pids=()
  for target in "${targets[@]}"; do
    options_of "$target"
    mkdir -p "$build/findings/$target"
    echo "== $target, $hours h in $forks fork(s); log: $build/findings/$target.log"
    nice -n 10 "$build/fuzz/$target" "${options[@]}" -fork="$forks" -ignore_crashes=1 -ignore_timeouts=1 \
      -ignore_ooms=1 -artifact_prefix="$build/findings/$target/" \
      "$build/corpus/$target" "$seeds" > "$build/findings/$target.log" 2>&1 &
    pids+=($!)
  done
  wait "${pids[@]}" || true
  found=0
  for target in "${targets[@]}"; do
    count=$(find "$build/findings/$target" -type f | wc -l)
    found=$((found + count))
    # The fork mode's last status line: inputs run, coverage, inputs a second.
    echo "== $target: $count finding(s); $(grep -E '^#[0-9]+' "$build/findings/$target.log" | tail -n 1)"
  done
  if ((found)); then
    echo "Fuzzing: $found finding(s) in $build/findings/TARGET/; replay one with $build/fuzz/TARGET FILE"
    exit 1
  fi
  echo "Fuzzing: no findings"
  exit 0
fi

for target in "${targets[@]}"; do
  options_of "$target"
  log="$build/findings/$target.log"
  echo "== $target, $seconds s"
  if ! nice -n 10 "$build/fuzz/$target" "${options[@]}" -artifact_prefix="$build/findings/$target-" \
      "$build/corpus/$target" "$seeds" > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target found a fault; its input is in $build/findings/"
    exit 1
  fi
  grep -E "stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb" "$log" || true
done
echo "Fuzzing: no findings"
