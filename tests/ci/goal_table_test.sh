#!/usr/bin/env bash
# The goal table scripts/bench.sh prints last, built from sample benchmark output: goals met and
# not met by their median, a benchmark that failed, one that skipped itself, one that never ran,
# and numbers printed with a decimal comma (as a program does that formats through the user's
# locale), which must not pass as measured. Run in whatever locale the test is given; the table
# must print its numbers with a point.
#   goal_table_test.sh SOURCE_DIR
set -uo pipefail
table="$1/scripts/goal_table.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

cat >"$work/sources.txt" <<'EOF'
# benchmark | item | what
bench_good | 2 | detection exponent
bench_good | 4 | bytes per pixel
bench_broken | 1 | slide / tile decode
skipping.sh | 5 | random:238 / djpeg
never_built | 6 | filters / OpenCV
comma.sh | 3 | zoom memory
EOF

cat >"$work/log.txt" <<'EOF'
== bench_good
-----------------------------------------------
Benchmark        Time             CPU   Iterations
BM_Detection  12.3 ms  12.1 ms  50
GOAL | 2 | detection exponent 1 to 64 MP, 5 rounds | <= 1.1 | 1.02 | 1.08 | 1.21
GOAL | 4 | peak bytes per pixel, PNG | <= 4.3 | 4.31 | 4.32 | 4.40
GOAL | 4 | peak bytes per pixel, BMP | <= 4.3 | 3.99 | 4.3 | 4.31
GOAL | 5 | throughput two jobs / one job | >= 1.8 | 1.62 | 1.79 | 1.90
GOAL | 7 | palette / Pillow | <= 1.0 | 0.0123 | 0.0456 | 0.05
== end bench_good: exit status 0
EOF
# Google Benchmark's colours: a goal line after a coloured row starts with the end of the colour.
printf '== bench_coloured\n\033[0;32mTintara/Blur3x3 \033[m\033[0;33m 14390802 ns\033[m\n\033[mGOAL | 6 | blur / OpenCV | <= 1.0 | 0.5 | 0.6 | 0.7\n== end bench_coloured: exit status 0\n' >>"$work/log.txt"
cat >>"$work/log.txt" <<'EOF'
== bench_broken
BM_TissueSlideVsTileDecode   ERROR OCCURRED: 'the slide could not be written'
== end bench_broken: exit status 0
== skipping.sh
NOT MEASURED | 5 | random:238 / djpeg | ihc.png is missing (python3-skimage)
== end skipping.sh: exit status 0
== comma.sh
GOAL | 3 | memory at 200 % / 100 % | <= 1.2 | 0,98 | 1,01 | 1,05
== end comma.sh: exit status 0
== bench_crashes
Segmentation fault
== end bench_crashes: exit status 139
== bench_cut_short
GOAL | 1 | nothing more | <= 1.5
EOF

# Each case: a pattern one row of the table must match (a line of grep -E), and why.
cases=(
  '^\| 2 \| detection exponent 1 to 64 MP, 5 rounds \| <= 1\.1 \| 1\.02 \| 1\.08 \| 1\.21 \| met \|$'
  '^\| 4 \| peak bytes per pixel, PNG \| <= 4\.3 \| 4\.31 \| 4\.32 \| 4\.40 \| not met \|$'
  '^\| 4 \| peak bytes per pixel, BMP \| <= 4\.3 \| 3\.99 \| 4\.30 \| 4\.31 \| met \|$'
  '^\| 5 \| throughput two jobs / one job \| >= 1\.8 \| 1\.62 \| 1\.79 \| 1\.90 \| not met \|$'
  '^\| 6 \| blur / OpenCV \| <= 1\.0 \| 0\.50 \| 0\.60 \| 0\.70 \| met \|$'
  '^\| 7 \| palette / Pillow \| <= 1\.0 \| 0\.0123 \| 0\.0456 \| 0\.05 \| met \|$'
  '^\| 1 \| slide / tile decode \| - \| - \| - \| - \| not measured: bench_broken the slide could not be written \|$'
  '^\| 5 \| random:238 / djpeg \| - \| - \| - \| - \| not measured: ihc\.png is missing \(python3-skimage\) \|$'
  '^\| 6 \| filters / OpenCV \| - \| - \| - \| - \| not measured: never_built not run \|$'
  '^\| 3 \| memory at 200 % / 100 % \| <= 1\.2 \| - \| - \| - \| not measured: numbers not plain decimals with a point'
  '^\| - \| bench_crashes \| - \| - \| - \| - \| not measured: bench_crashes failed, exit status 139 \|$'
  '^\| \? \| GOAL / 1 / nothing more / <= 1\.5 \| - \| - \| - \| - \| not measured: a goal line that does not follow the form \|$'
  '^\| - \| bench_cut_short \| - \| - \| - \| - \| not measured: bench_cut_short did not finish \|$'
  '^13 goals: 4 met, 2 not met, 7 not measured$'
)

out="$(/usr/bin/python3 "$table" "$work/log.txt" "$work/sources.txt")"
status=$?
echo "$out"
[ "$status" -eq 1 ] || fail "exit status $status with goals not measured, not 1"
for pattern in "${cases[@]}"; do
  grep -q -E -- "$pattern" <<<"$out" || fail "no row matches: $pattern"
done
# Rows stand by item, the unnumbered last (a line of the wrong form, then benchmarks that failed).
items="$(grep -E '^\| ([0-9]|-|\?) \|' <<<"$out" | cut -d'|' -f2 | tr -d ' ' | tr '\n' ' ')"
[ "$items" = "1 2 3 4 4 5 5 6 6 7 ? - - " ] || fail "rows not in the order of their items: $items"

# Every goal measured: exit status 0, even with a goal not met.
grep -v -e bench_broken -e bench_coloured -e skipping -e never_built -e comma -e crashes -e cut_short "$work/sources.txt" >"$work/some.txt"
sed -n '/^== bench_good$/,/^== end bench_good/p' "$work/log.txt" >"$work/good.txt"
/usr/bin/python3 "$table" "$work/good.txt" "$work/some.txt" >/dev/null
status=$?
[ "$status" -eq 0 ] || fail "exit status $status with every goal measured, not 0"

[ "$failed" -eq 0 ] && echo "the goal table shows every goal, met or not, and why one was not measured"
exit "$failed"
