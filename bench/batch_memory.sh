#!/usr/bin/env bash
# The memory tintara-batch needs per pixel of a picture, for each format it reads whole: BMP,
# JPEG, PNG and uncompressed TIFF made from scikit-image's immunohistochemistry picture (mirrored
# across its edges), at 9 MP and at 100 MP (36 MP in a quick run). Peak resident memory of one
# job (one picture, 100 random targets) from /usr/bin/time; the bytes per pixel are the slope of
# the peak between the two sizes, so the process's fixed cost (libraries, Qt) is left out. The
# two sizes are run in pairs, one after the other, several times; each format's goal line gives
# the minimum, median and maximum of the pairs' slopes, for the table scripts/bench.sh prints.
# Usage: batch_memory.sh PATH/TO/tintara-batch [ROUNDS]   (5 rounds, 3 in a quick run)
set -euo pipefail
export LC_ALL=C
batch="$1"
small=3072
large=10240
default_rounds=5
if [ "${TINTARA_BENCH_QUICK:-0}" = 1 ]; then
  large=6144
  default_rounds=3
fi
rounds="${2:-$default_rounds}"
formats=(bmp jpg png tif)
declare -A names=([bmp]=BMP [jpg]=JPEG [png]=PNG [tif]="uncompressed TIFF")
megapixels() { awk -v s="$1" 'BEGIN { printf "%.0f", s * s / 1048576 }'; }
what() {
  echo "tintara-batch peak bytes per pixel, ${names[$1]}, slope of peak RSS from $(megapixels $small) to $(megapixels $large) MP, $rounds pairs"
}
ihc=/usr/lib/python3/dist-packages/skimage/data/ihc.png
if [ ! -f "$ihc" ]; then
  for f in "${formats[@]}"; do echo "NOT MEASURED | 4 | $(what "$f") | $ihc is missing (python3-skimage)"; done
  exit 0
fi
here="$(dirname "${BASH_SOURCE[0]}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/two_types_method.ini" "$work/method.ini"

/usr/bin/python3 - "$ihc" "$work" "$small" "$large" <<'PY'
import sys
from PIL import Image, ImageOps
ihc, folder, sides = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
tile = Image.open(ihc).convert("RGB")
tw, th = tile.size
flips = [tile, ImageOps.mirror(tile), ImageOps.flip(tile), ImageOps.flip(ImageOps.mirror(tile))]
for side in sides:
    im = Image.new("RGB", (side, side))
    for y in range(0, side, th):
        for x in range(0, side, tw):
            im.paste(flips[(x // tw) % 2 + 2 * ((y // th) % 2)], (x, y))
    im.save(f"{folder}/tissue{side}.bmp")
    im.save(f"{folder}/tissue{side}.jpg", quality=90)
    im.save(f"{folder}/tissue{side}.png")
    im.save(f"{folder}/tissue{side}.tif")  # no compression
PY

# Peak resident memory of one run, in kB; fails when the run does.
peak() {
  rm -rf "$work/out"
  /usr/bin/time -f '%M' -o "$work/peak" "$batch" --method-setup "$work/method.ini" --quiet --jobs 1 \
    --targets random:100 --out "$work/out" "$1" >/dev/null 2>"$work/errors" || {
    cat "$work/errors" >&2
    return 1
  }
  tail -n 1 "$work/peak"
}

failed=0
for f in "${formats[@]}"; do
  slopes=()
  for ((r = 0; r < rounds; r++)); do
    if ! a=$(peak "$work/tissue$small.$f") || ! b=$(peak "$work/tissue$large.$f"); then
      echo "NOT MEASURED | 4 | $(what "$f") | tintara-batch failed on the picture"
      failed=1
      continue 2
    fi
    slopes+=("$(awk -v a="$a" -v b="$b" -v s="$small" -v l="$large" 'BEGIN { printf "%.4f", (b - a) * 1024 / (l * l - s * s) }')")
    echo "${names[$f]} round $((r + 1)): peak $((a / 1024)) MB at $(megapixels $small) MP, $((b / 1024)) MB at $(megapixels $large) MP, slope ${slopes[-1]} B/px; whole peak at $(megapixels $large) MP $(awk -v b="$b" -v l="$large" 'BEGIN { printf "%.2f", b * 1024 / (l * l) }') B/px"
  done
  printf '%s\n' "${slopes[@]}" | sort -g | awk -v what="$(what "$f")" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "GOAL | 4 | %s | <= 4.3 | %.3f | %.3f | %.3f\n", what, v[1], m, v[NR] }'
done
exit "$failed"
