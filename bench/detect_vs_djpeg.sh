#!/usr/bin/env bash
# Detection on real stained tissue beside djpeg: 3-megapixel JPEGs made from scikit-image's
# immunohistochemistry picture (mirrored into 2048 x 1536, each with its own colour shift and
# crop), analysed by tintara-batch with detection taking every pixel darker than grey 200, against
# djpeg only decoding the same files. The two are timed in pairs, one after the other (which
# goes first alternates), several times; the CPU-time ratio of each pair is printed as minimum,
# median and maximum, on the goal line of the table scripts/bench.sh prints.
# Usage: detect_vs_djpeg.sh PATH/TO/tintara-batch [ROUNDS]   (7 rounds, 5 in a quick run)
set -euo pipefail
export LC_ALL=C
batch="$1"
default_rounds=7
[ "${TINTARA_BENCH_QUICK:-0}" != 1 ] || default_rounds=5
rounds="${2:-$default_rounds}"
pictures=4
what="detection per 3 MP tissue picture (darker than grey 200) / djpeg decode, CPU, $rounds pairs"
ihc=/usr/lib/python3/dist-packages/skimage/data/ihc.png
if [ ! -f "$ihc" ]; then
  echo "NOT MEASURED | 2 | $what | $ihc is missing (python3-skimage)"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/tissue_jpegs.py" "$ihc" "$work" "$pictures"

cp "$(dirname "${BASH_SOURCE[0]}")/two_types_method.ini" "$work/method.ini"

# CPU seconds (user + system) of a command, its output thrown away.
cpu() {
  local TIMEFORMAT='%3U %3S'
  local t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  set -- $t
  awk -v u="$1" -v s="$2" 'BEGIN { printf "%.3f\n", u + s }'
}

decode() { for f in "$work"/tissue*.jpg; do djpeg -outfile /dev/null "$f"; done; }
detect() { rm -rf "$work/out"; "$batch" --method-setup "$work/method.ini" --quiet --jobs 1 --out "$work/out" \
             --targets detect "$work"/tissue*.jpg; }

detect
if ! awk -F, 'NR == 2 && $3 > 20 { found = 1 } END { exit !found }' "$work/out/summary.csv"; then
  echo "NOT MEASURED | 2 | $what | the detection found too few targets to measure anything"
  exit 1
fi

ratios=()
for ((r = 0; r < rounds; r++)); do
  if ((r % 2 == 0)); then
    d=$(cpu decode)
    b=$(cpu detect)
  else
    b=$(cpu detect)
    d=$(cpu decode)
  fi
  ratios+=("$(awk -v a="$b" -v b="$d" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
  echo "round $((r + 1)): djpeg ${d} s, tintara-batch --targets detect ${b} s (CPU, $pictures pictures of 3.1 MP)"
done
printf '%s\n' "${ratios[@]}" | sort -g | awk -v what="$what" '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "GOAL | 2 | %s | <= 1.4 | %.3f | %.3f | %.3f\n", what, v[1], m, v[NR] }'
