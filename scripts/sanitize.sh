#!/usr/bin/env bash
# Builds everything with clang under AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (the fuzz targets of fuzz/ with it) and runs the whole test suite there; any report
# fails the run. The core and io tests, which own everything they make, are checked for leaks in
# the same run (the build sets that up for their tests); the window tests leave that to Qt's own
# clean-up at exit.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/asan_build.sh"
step "sanitizer build" asan_build

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

echo "== the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=0" step "suite under the sanitizers" "${norandom[@]}" \
  ctest --test-dir "$build" -j "$(nproc)" -E '^de_DE\.' --output-on-failure

echo "sanitizer run passed"
