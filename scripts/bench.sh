#!/usr/bin/env bash
# Sets up, builds the benchmarks optimised (into build-release/, with OpenCV for the side-by-side
# comparison) and runs them, then tintara-batch beside djpeg (bench/batch_vs_djpeg.sh, and on
# real tissue bench/detect_vs_djpeg.sh). Extra arguments go to every benchmark binary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export TINTARA_BUILD_DIR="${TINTARA_RELEASE_DIR:-$root/build-release}"
"$root/scripts/setup.sh" "$root/scripts/bench-packages.txt"
TINTARA_BUILD_TARGET="benchmarks tintara-batch" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
for b in "$TINTARA_BUILD_DIR"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
echo "== batch_vs_djpeg"
"$root/bench/batch_vs_djpeg.sh" "$TINTARA_BUILD_DIR/tintara-batch"
echo "== detect_vs_djpeg"
"$root/bench/detect_vs_djpeg.sh" "$TINTARA_BUILD_DIR/tintara-batch"
