#!/usr/bin/env bash
# Sets up, builds the benchmarks optimised (into build-release/, with OpenCV for the side-by-side
# comparisons) and runs them with scripts/bench_run.sh: every benchmark program bench/bench_*
# (given this script's arguments), every executable script bench/*.sh (given the path of
# tintara-batch), and last the table of every speed and memory goal they report.
#
#   scripts/bench.sh [--quick] [BENCHMARK ARGUMENTS...]
#
# --quick runs only the benchmarks that report a goal (bench/goal_sources.txt), each with fewer
# repetitions. The whole output is kept in build-release/bench/bench-output.txt. Exit status 1 when a
# goal was not measured (a benchmark failed, skipped itself or did not run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=()
if [ "${1:-}" = "--quick" ]; then
  quick=(--quick)
  shift
fi
export TINTARA_BUILD_DIR="${TINTARA_RELEASE_DIR:-$root/build-release}"
"$root/scripts/setup.sh" "$root/scripts/bench-packages.txt"
TINTARA_BUILD_TARGET="benchmarks tintara-batch" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release -DTINTARA_BENCHMARKS=ON
exec "$root/scripts/bench_run.sh" "${quick[@]}" "$TINTARA_BUILD_DIR/bench" "$root/bench" "$TINTARA_BUILD_DIR/tintara-batch" "$@"
