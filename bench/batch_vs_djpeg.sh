#!/usr/bin/env bash
# tintara-batch beside djpeg over the same 20 pictures of real stained tissue (3-megapixel JPEGs
# made from scikit-image's immunohistochemistry picture by tissue_jpegs.py): the processor time of
# one job placing 238 random targets on each picture and analysing them, against djpeg only
# decoding the same files; and the throughput of two jobs against one (clock time). Each is timed
# in pairs, one after the other (which goes first alternates), several times, and printed as the
# minimum, median and maximum of the pairs' ratios, on goal lines of the table scripts/bench.sh
# prints. Absolute times on a shared machine are noise; only the ratios are goals.
# Usage: batch_vs_djpeg.sh PATH/TO/tintara-batch [ROUNDS]   (7 rounds, 5 in a quick run)
set -euo pipefail
export LC_ALL=C
batch="$1"
default_rounds=7
[ "${TINTARA_BENCH_QUICK:-0}" != 1 ] || default_rounds=5
rounds="${2:-$default_rounds}"
pictures=20
what_cpu="--targets random:238, one job / djpeg decode, $pictures tissue pictures of 3.1 MP, CPU, $rounds pairs"
what_jobs="--targets random:238, throughput of two jobs / one job, $pictures tissue pictures, clock, $rounds pairs"
ihc=/usr/lib/python3/dist-packages/skimage/data/ihc.png
if [ ! -f "$ihc" ]; then
  echo "NOT MEASURED | 5 | $what_cpu | $ihc is missing (python3-skimage)"
  echo "NOT MEASURED | 5 | $what_jobs | $ihc is missing (python3-skimage)"
  exit 0
fi
here="$(dirname "${BASH_SOURCE[0]}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/tissue_jpegs.py" "$ihc" "$work" "$pictures"
cp "$here/two_types_method.ini" "$work/method.ini"

# "processor clock" seconds of a command (processor = user + system), its output thrown away.
measure() {
  local TIMEFORMAT='%3U %3S %3R'
  local t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  set -- $t
  awk -v u="$1" -v s="$2" -v r="$3" 'BEGIN { printf "%.3f %.3f\n", u + s, r }'
}

decode() { for f in "$work"/tissue*.jpg; do djpeg -outfile /dev/null "$f"; done; }
analyse() { "$batch" --method-setup "$work/method.ini" --quiet --out "$work/out" --targets random:238 --jobs "$1" \
              "$work"/tissue*.jpg; }

# A run that fails measures nothing: one whole run first, which must analyse every picture.
if ! analyse 1 || [ "$(($(wc -l <"$work/out/summary.csv") - 1))" -ne "$pictures" ]; then
  echo "NOT MEASURED | 5 | $what_cpu | tintara-batch did not analyse the $pictures pictures"
  echo "NOT MEASURED | 5 | $what_jobs | tintara-batch did not analyse the $pictures pictures"
  exit 1
fi

cpu_ratios=()
job_ratios=()
for ((r = 0; r < rounds; r++)); do
  rm -rf "$work/out"
  if ((r % 2 == 0)); then
    read -r d _ < <(measure decode)
    read -r b1 real1 < <(measure analyse 1)
    rm -rf "$work/out"
    read -r _ real2 < <(measure analyse 2)
  else
    read -r _ real2 < <(measure analyse 2)
    rm -rf "$work/out"
    read -r b1 real1 < <(measure analyse 1)
    read -r d _ < <(measure decode)
  fi
  cpu_ratios+=("$(awk -v a="$b1" -v b="$d" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')")
  job_ratios+=("$(awk -v a="$real1" -v b="$real2" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')")
  echo "round $((r + 1)): djpeg CPU ${d} s, one job CPU ${b1} s (ratio ${cpu_ratios[-1]}); one job ${real1} s, two jobs ${real2} s (throughput ${job_ratios[-1]})"
done

# The goal line of a list of ratios.
goal() {
  local what="$1" bound="$2"
  shift 2
  printf '%s\n' "$@" | sort -g | awk -v what="$what" -v bound="$bound" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "GOAL | 5 | %s | %s | %.3f | %.3f | %.3f\n", what, bound, v[1], m, v[NR] }'
}
goal "$what_cpu" "<= 1.15" "${cpu_ratios[@]}"
goal "$what_jobs" ">= 1.8" "${job_ratios[@]}"
