#!/usr/bin/env bash
# Sets up, builds (optimised, into build-release/) and starts Tintara.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export TINTARA_BUILD_DIR="${TINTARA_RELEASE_DIR:-$root/build-release}"
"$root/scripts/setup.sh"
# Only what it runs: the program (with the text control library) and tintara-batch.
TINTARA_BUILD_TARGET="tintara tintara-batch" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
exec "$TINTARA_BUILD_DIR/tintara"
