#!/usr/bin/env bash
# Sets up, builds and runs every test, then builds and runs them all again
# with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), then
# builds the fuzz targets with clang and fuzzes each for a minute
# (QUORLANE_FUZZ_SECONDS; 0 skips it). Fails if any of them fails or the
# fuzzer finds something. The last lines are the fuzzer's, one per target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
cd "$root/build"
status=0
ctest --output-on-failure -j"$(nproc)" || status=$?

"$root/scripts/build.sh" "$root/build-asan" -DQUORLANE_SANITIZE=ON -DQUORLANE_BENCHMARKS=OFF
cd "$root/build-asan"
export UBSAN_OPTIONS="print_stacktrace=1"
ctest --output-on-failure -j"$(nproc)" || status=$?

seconds=${QUORLANE_FUZZ_SECONDS:-60}
if [ "$seconds" != 0 ]; then
  "$root/scripts/fuzz.sh" "$seconds" || status=$?
fi
exit $status
