#!/usr/bin/env bash
# Builds the core with ThreadSanitizer into build-tsan/, with the tests that analyse pictures on
# several threads at once, and runs them; any data race fails the run. Only the core and those
# tests are built, optimised lightly and with line tables for debug information (a race report
# names the file and line of every frame all the same).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/steps.sh"
build="${TINTARA_TSAN_BUILD_DIR:-$root/build-tsan}"
tsan_build() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINTARA_SANITIZE=thread \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target thread_tests
}
step "ThreadSanitizer build" tsan_build
# Address-space randomisation of newer kernels can break the sanitizer's memory layout.
run=("$build/tests/thread_tests" --gtest_filter='AnalysisThreads.*')
if command -v setarch >/dev/null; then run=(setarch "$(uname -m)" -R "${run[@]}"); fi
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
step "ThreadSanitizer run" "${run[@]}"
