#!/usr/bin/env bash
# Runs built benchmarks and prints, last, the table of every goal they report (the second half of
# scripts/bench.sh, which builds them first):
#
#   bench_run.sh [--quick] PROGRAM_FOLDER SCRIPT_FOLDER TINTARA_BATCH [BENCHMARK ARGUMENTS...]
#
# Every executable PROGRAM_FOLDER/bench_* is run with the benchmark arguments, then every
# executable SCRIPT_FOLDER/*.sh with the path of tintara-batch. Each one's output (both streams)
# is shown and kept, between the lines "== NAME" and "== end NAME: exit status N", in
# PROGRAM_FOLDER/bench-output.txt, from which scripts/goal_table.py makes the table; the goals
# each benchmark must report are listed in SCRIPT_FOLDER/goal_sources.txt. --quick runs only the
# benchmarks listed there, with TINTARA_BENCH_QUICK=1 in their environment for fewer
# repetitions. Exit status 1 when a goal was not measured.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
quick=0
if [ "${1:-}" = "--quick" ]; then
  quick=1
  shift
fi
programs="$1" scripts="$2" batch="$3"
shift 3
export TINTARA_BENCH_QUICK=$quick
sources="$scripts/goal_sources.txt"
log="$programs/bench-output.txt"
: >"$log"

reports_goal() { grep -q -E "^$1 \|" "$sources"; }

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
for b in "$programs"/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  run "$(basename "$b")" "$b" "$@"
done
for s in "$scripts"/*.sh; do
  [ -f "$s" ] && [ -x "$s" ] || continue
  run "$(basename "$s")" "$s" "$batch"
done
took=$((SECONDS - start))
echo
echo "== goals ($([ "$quick" -eq 1 ] && echo quick || echo full) run, $((took / 60)) min $((took % 60)) s)"
/usr/bin/python3 "$here/goal_table.py" "$log" "$sources"
