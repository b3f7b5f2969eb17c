#!/usr/bin/env bash
# Sets up, builds and runs every test headless: the whole test set (a second time under a
# decimal-comma locale for the parts that read and write numbers) and the threaded analyses
# under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
# Analyses on several threads at once, under ThreadSanitizer.
"$root/scripts/tsan.sh"
cd "${TINTARA_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)" "$@"
