#!/usr/bin/env bash
# Detection on real stained tissue beside djpeg: 3-megapixel JPEGs made from scikit-image's
# immunohistochemistry picture (mirrored into 2048 x 1536, each with its own colour shift and
# crop), analysed by tintara-batch with detection taking every pixel darker than grey 200, against
# djpeg only decoding the same files. The two are timed in pairs, one after the other, several
# times; the CPU-time ratio of each pair is printed as minimum, median and maximum.
# Usage: detect_vs_djpeg.sh PATH/TO/tintara-batch [ROUNDS]
set -euo pipefail
batch="$1"
rounds="${2:-7}"
pictures=4
ihc=/usr/lib/python3/dist-packages/skimage/data/ihc.png
if [ ! -f "$ihc" ]; then
  echo "detect_vs_djpeg: $ihc is missing (python3-skimage); nothing measured" >&2
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$pictures" "$ihc" <<'PY'
import random, sys
from PIL import Image, ImageOps
folder, count, ihc = sys.argv[1], int(sys.argv[2]), sys.argv[3]
tile = Image.open(ihc).convert("RGB")
tw, th = tile.size
flips = [tile, ImageOps.mirror(tile), ImageOps.flip(tile), ImageOps.flip(ImageOps.mirror(tile))]
for k in range(count):
    rng = random.Random(k)
    big = Image.new("RGB", (2048 + tw, 1536 + th))
    for y in range(0, big.height, th):
        for x in range(0, big.width, tw):
            big.paste(flips[(x // tw) % 2 + 2 * ((y // th) % 2)], (x, y))
    dx, dy = rng.randrange(tw), rng.randrange(th)
    im = big.crop((dx, dy, dx + 2048, dy + 1536))
    shift = rng.randrange(-6, 7)
    im = im.point(lambda v: max(0, min(255, v + shift)))
    im.save(f"{folder}/tissue{k:02d}.jpg", quality=90)
PY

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
  echo "detect_vs_djpeg: the detection found too few targets to measure anything" >&2
  exit 1
fi

ratios=()
for ((r = 0; r < rounds; r++)); do
  d=$(cpu decode)
  b=$(cpu detect)
  ratios+=("$(awk -v a="$b" -v b="$d" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
  echo "round $((r + 1)): djpeg ${d} s, tintara-batch --targets detect ${b} s (CPU, $pictures pictures of 3.1 MP)"
done
printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "tissue detection per 3 MP picture / djpeg decode, %d pairs: min %.2f median %.2f max %.2f (goal <= 1.4)\n", NR, v[1], m, v[NR] }'
