#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info, what the tests run on). Arguments go
# to CMake's configure step; TINTARA_BUILD_DIR names another build folder and
# TINTARA_BUILD_TARGET builds the targets it names (separated by blanks) instead of everything.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TINTARA_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
[ -z "${TINTARA_BUILD_TARGET:-}" ] || read -r -a targets <<< "$TINTARA_BUILD_TARGET"
cmake --build "$build" -j "$(nproc)" ${targets[@]:+--target "${targets[@]}"}
