#!/usr/bin/env bash
# scripts/bench_run.sh, the running half of scripts/bench.sh, on stand-in benchmarks: every
# benchmark program gets the arguments and every script the path of tintara-batch; a quick run
# leaves out the benchmarks that report no goal and tells the others to repeat less; the goal
# table comes last, and a benchmark that fails makes its goal "not measured" and the exit status 1.
#   bench_run_test.sh SOURCE_DIR
set -uo pipefail
run="$1/scripts/bench_run.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

programs="$work/build/bench" scripts="$work/bench"
mkdir -p "$programs" "$scripts"
cat >"$scripts/goal_sources.txt" <<'SOURCES'
bench_good | 2 | detection exponent
bench_fails | 6 | filters / OpenCV
memory.sh | 4 | bytes per pixel
SOURCES
cat >"$programs/bench_good" <<'PROGRAM'
#!/usr/bin/env bash
echo "good: arguments [$*], quick ${TINTARA_BENCH_QUICK:-unset}"
echo "GOAL | 2 | detection exponent | <= 1.1 | 1.01 | 1.05 | 1.09"
PROGRAM
cat >"$programs/bench_plain" <<'PROGRAM'
#!/usr/bin/env bash
echo "plain ran"
PROGRAM
cat >"$programs/bench_fails" <<'PROGRAM'
#!/usr/bin/env bash
echo "cannot go on" >&2
exit 3
PROGRAM
cat >"$scripts/memory.sh" <<'SCRIPT'
#!/usr/bin/env bash
echo "GOAL | 4 | bytes per pixel, batch $1 | <= 4.3 | 4.0 | 4.01 | 4.02"
SCRIPT
cat >"$scripts/not_a_benchmark.sh" <<'SCRIPT'
#!/usr/bin/env bash
echo "a script that is not executable ran"
SCRIPT
chmod +x "$programs"/bench_* "$scripts/memory.sh"

out="$(bash "$run" "$programs" "$scripts" /path/to/tintara-batch --benchmark_min_time=0.01 2>&1)"
status=$?
echo "$out"
[ "$status" -eq 1 ] || fail "exit status $status with a failed benchmark, not 1"
grep -q -x "good: arguments \[--benchmark_min_time=0.01\], quick 0" <<<"$out" || fail "the program did not get the arguments"
grep -q -x "plain ran" <<<"$out" || fail "a benchmark without a goal did not run in a full run"
grep -q "not executable ran" <<<"$out" && fail "a script that is not executable ran"
grep -q -F "| 4 | bytes per pixel, batch /path/to/tintara-batch | <= 4.3 | 4.00 | 4.01 | 4.02 | met |" <<<"$out" ||
  fail "the script's goal is not in the table, or it did not get tintara-batch's path"
grep -q -F "| 6 | filters / OpenCV | - | - | - | - | not measured: bench_fails failed, exit status 3 |" <<<"$out" ||
  fail "the failed benchmark's goal is not shown as not measured"
grep -q -x "cannot go on" "$programs/bench-output.txt" || fail "the output kept lacks what a benchmark wrote to its error stream"
# The table is last: nothing after its summary line.
tail -n 1 <<<"$out" | grep -q -x "3 goals: 2 met, 0 not met, 1 not measured" || fail "the table is not last"

out="$(bash "$run" --quick "$programs" "$scripts" /path/to/tintara-batch 2>&1)"
echo "$out"
grep -q -x "good: arguments \[\], quick 1" <<<"$out" || fail "a quick run did not ask for fewer repetitions"
grep -q "plain ran" <<<"$out" && fail "a quick run ran a benchmark that reports no goal"
grep -q -F "| 2 | detection exponent | <= 1.1 | 1.01 | 1.05 | 1.09 | met |" <<<"$out" || fail "the quick run's table lacks a goal"

rm "$programs/bench_fails"
bash "$run" --quick "$programs" "$scripts" /path/to/tintara-batch >"$work/out.txt" 2>&1
status=$?
grep -q -F "| 6 | filters / OpenCV | - | - | - | - | not measured: bench_fails not run |" "$work/out.txt" ||
  fail "a benchmark that was not built is not shown as not run"
[ "$status" -eq 1 ] || fail "exit status $status with a benchmark not run, not 1"

[ "$failed" -eq 0 ] && echo "the benchmarks run with their arguments, quick runs leave out what reports no goal, the table comes last"
exit "$failed"
