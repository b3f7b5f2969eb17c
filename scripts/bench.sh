#!/usr/bin/env bash
# Sets up, builds the benchmarks optimised (into build-release/, with OpenCV for the side-by-side
# comparisons) and runs every benchmark program (bench/bench_*, given this script's arguments)
# and every executable script bench/*.sh (given the path of tintara-batch), then prints, last, the
# table of every speed and memory goal the benchmarks report (scripts/goal_table.py).
#
#   scripts/bench.sh [--quick] [BENCHMARK ARGUMENTS...]
#
# --quick runs only the benchmarks that report a goal (bench/goal_sources.txt), each with fewer
# repetitions. The whole output is kept in build-release/bench-output.txt. Exit status 1 when a
# goal was not measured (a benchmark failed, skipped itself or did not run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
if [ "${1:-}" = "--quick" ]; then
  quick=1
  shift
fi
export TINTARA_BENCH_QUICK=$quick
export TINTARA_BUILD_DIR="${TINTARA_RELEASE_DIR:-$root/build-release}"
"$root/scripts/setup.sh" "$root/scripts/bench-packages.txt"
TINTARA_BUILD_TARGET="benchmarks tintara-batch" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
sources="$root/bench/goal_sources.txt"
log="$TINTARA_BUILD_DIR/bench-output.txt"
: >"$log"

reports_goal() { grep -q -E "^$1 \|" "$sources"; }

# One benchmark, its output (both streams) shown and kept between the markers the table reads.
run() {
  local name="$1" status=0
  shift
  if [ "$quick" -eq 1 ] && ! reports_goal "$name"; then
    return 0
  fi
  echo "== $name" | tee -a "$log"
  "$@" 2>&1 | tee -a "$log" || status=${PIPESTATUS[0]}
  echo "== end $name: exit status $status" | tee -a "$log"
}

start=$SECONDS
for b in "$TINTARA_BUILD_DIR"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  run "$(basename "$b")" "$b" "$@"
done
for s in "$root"/bench/*.sh; do
  [ -x "$s" ] || continue
  run "$(basename "$s")" "$s" "$TINTARA_BUILD_DIR/tintara-batch"
done
echo
echo "== goals ($([ "$quick" -eq 1 ] && echo quick || echo full) run, $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s)"
/usr/bin/python3 "$root/scripts/goal_table.py" "$log" "$sources"
