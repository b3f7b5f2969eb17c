#!/usr/bin/env bash
# Sets up, builds and runs every test headless: the whole test set (a second time under a
# decimal-comma locale for the parts that read and write numbers) and the threaded analyses
# under ThreadSanitizer. Each step prints its time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/steps.sh"
step "set-up" "$root/scripts/setup.sh"
step "build" "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
# Analyses on several threads at once, under ThreadSanitizer.
step "ThreadSanitizer" "$root/scripts/tsan.sh"
cd "${TINTARA_BUILD_DIR:-$root/build}"
step "tests" ctest --output-on-failure -j "$(nproc)" "$@"
