#!/usr/bin/env bash
# Sets up, builds and starts Tintara.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "${TINTARA_BUILD_DIR:-$root/build}/tintara"
