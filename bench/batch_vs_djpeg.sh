#!/usr/bin/env bash
# tintara-batch beside djpeg over the same generated 3-megapixel JPEGs: the CPU time of one job
# analysing them (random targets, then detection) against djpeg only decoding them, and the
# throughput of two jobs against one. Only ratios are printed as results: absolute times on a
# shared machine are noise. Usage: batch_vs_djpeg.sh PATH/TO/tintara-batch
set -euo pipefail
batch="$1"
pictures=12
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Stained-slide-like pictures of 2048 x 1536: noisy ground and nuclei of two stains, large enough
# to be found on the quarter-size working picture the detection takes of so wide a picture.
/usr/bin/python3 - "$work" "$pictures" <<'PY'
import random, sys
from PIL import Image, ImageDraw
folder, count = sys.argv[1], int(sys.argv[2])
for k in range(count):
    rng = random.Random(k)
    im = Image.effect_noise((2048, 1536), 12).convert("RGB")
    im = Image.blend(im, Image.new("RGB", im.size, (245, 240, 236)), 0.8)
    d = ImageDraw.Draw(im)
    for i in range(300):
        x, y, s = rng.randrange(2048), rng.randrange(1536), rng.randrange(60)
        c = (170 + s // 2, 40 + s, 40) if i % 3 else (40 + s, 50, 150 + s)
        d.ellipse((x - 24, y - 24, x + 24, y + 24), fill=c)
    im.save(f"{folder}/slide{k:02d}.jpg", quality=90)
PY

cp "$(dirname "${BASH_SOURCE[0]}")/two_types_method.ini" "$work/method.ini"

# "user+system real" seconds of a command, its output thrown away.
measure() {
  local TIMEFORMAT='%3U %3S %3R'
  local t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  set -- $t
  awk -v u="$1" -v s="$2" -v r="$3" 'BEGIN { printf "%.3f %.3f\n", u + s, r }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

decode() { for f in "$work"/slide*.jpg; do djpeg -outfile /dev/null "$f"; done; }
analyse() { "$batch" --method-setup "$work/method.ini" --quiet --out "$work/out-$1-$2" --targets "$1" --jobs "$2" \
              "$work"/slide*.jpg; }

# A run that finds nothing or fails measures nothing: the first picture must give targets.
"$batch" --method-setup "$work/method.ini" --quiet --out "$work/check" --targets detect "$work/slide00.jpg"
if ! awk -F, 'NR == 2 && $3 > 20 { found = 1 } END { exit !found }' "$work/check/summary.csv"; then
  echo "batch_vs_djpeg: the detection found too few targets to measure anything" >&2
  exit 1
fi

read -r djpeg_cpu djpeg_real < <(measure decode)
echo "djpeg: $pictures pictures of 3.1 MP decoded, CPU ${djpeg_cpu} s"
for targets in random:238 detect; do
  rm -rf "$work"/out-*
  read -r cpu1 real1 < <(measure analyse "$targets" 1)
  rm -rf "$work"/out-*
  read -r cpu2 real2 < <(measure analyse "$targets" 2)
  echo "tintara-batch --targets $targets, one job: CPU ${cpu1} s, ratio $(ratio "$cpu1" "$djpeg_cpu") (goal <= 1.5)"
  echo "tintara-batch --targets $targets, jobs 2 vs 1: throughput $(ratio "$real1" "$real2") (goal >= 1.8)"
done
