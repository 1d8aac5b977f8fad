#!/usr/bin/env bash
# Sets up the machine, builds everything under AddressSanitizer and UBSan, runs every test, then
# runs every fuzz target briefly (docs/fuzzing.md).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" test
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$root/build/test"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
# Every parser's fuzz target, briefly, over its seeds and the inputs it once failed on.
"$root/scripts/fuzz.sh" --ci
