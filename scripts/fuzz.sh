#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for the given
# number of seconds (default 600), two at a time. Findings land in
# build-fuzz/findings/; the corpus grows in build-fuzz/corpus/, seeded from fuzz/corpus/.
# Exits non-zero when a target finds something (or does not build).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_settings fuzz_record fuzz_ack fuzz_tzif fuzz_telnet)
build=$root/build-fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORLANE_FUZZ=ON -DQUORLANE_TESTS=OFF -DQUORLANE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

mkdir -p "$build/findings"
run() {
  local target=$1 corpus=$build/corpus/$1
  mkdir -p "$corpus"
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$build/findings/$target-" "$corpus" "$root/fuzz/corpus/$target" \
    >"$build/findings/$target.log" 2>&1
}

status=0
jobs=$(nproc)
pids=()
names=()
for target in "${targets[@]}"; do
  run "$target" &
  pids+=($!)
  names+=("$target")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

for target in "${names[@]}"; do
  log=$build/findings/$target.log
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}')
  if grep -qE 'ERROR|runtime error|deadly signal' "$log"; then
    echo "$target: FINDING after ${runs:-?} executions, see $log"
    grep -E -A12 'ERROR|runtime error|deadly signal|fuzz_[a-z]+: ' "$log" | head -40
    status=1
  else
    echo "$target: ${runs:-?} executions, no findings"
  fi
done
exit $status
