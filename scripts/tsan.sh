#!/usr/bin/env bash
# Builds the core tests with ThreadSanitizer into build-tsan/ and runs the tests that analyse
# pictures on several threads at once; any data race fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TINTARA_TSAN_BUILD_DIR:-$root/build-tsan}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTARA_SANITIZE=thread >/dev/null
cmake --build "$build" -j "$(nproc)" --target core_tests
# Address-space randomisation of newer kernels can break the sanitizer's memory layout.
run=("$build/tests/core_tests" --gtest_filter='AnalysisThreads.*')
if command -v setarch >/dev/null; then run=(setarch "$(uname -m)" -R "${run[@]}"); fi
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "${run[@]}"
