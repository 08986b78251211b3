#!/usr/bin/env bash
# Sets up, builds and runs every test, then builds and runs them all again
# with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/). Fails if
# either run fails. The last line is CTest's summary of the sanitizer run.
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
exit $status
