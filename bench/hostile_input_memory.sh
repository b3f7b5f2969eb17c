#!/usr/bin/env bash
# The memory small hostile files make tintara-batch take, from /usr/bin/time's peak resident
# memory of whole runs:
# - a whole slide of 1.8 MB (a tiled JPEG TIFF of 2560 x 2560 pixels) whose every tile claims
#   to be a gigabyte long: one job over one slide, and two jobs over two;
# - targets files of 32 MB, one per picture (--targets DIR/): a GeoJSON array of bare numbers,
#   and a table of the shortest lines of centres ("0,0"), one job over one picture and two over
#   two; the peak above the same run with targets files of a few bytes, in multiples of the bytes
#   of the targets files read at once.
# Each run is repeated; the goal lines give the minimum, median and maximum, for the table
# scripts/bench.sh prints.
# Usage: hostile_input_memory.sh PATH/TO/tintara-batch [ROUNDS]   (3 rounds, 1 in a quick run)
set -euo pipefail
export LC_ALL=C
batch="$1"
default_rounds=3
[ "${TINTARA_BENCH_QUICK:-0}" = 1 ] && default_rounds=1
rounds="${2:-$default_rounds}"
here="$(dirname "${BASH_SOURCE[0]}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/two_types_method.ini" "$work/method.ini"

/usr/bin/python3 - "$work" <<'PY'
import io, os, struct, sys
from PIL import Image
work = sys.argv[1]

# The slide: two levels (2560 and 1280 pixels square) of JPEG tiles of 256 pixels, each tile's
# data a picture of its own (so the file is as long as real tiles make it), each claiming 10^9 bytes.
tile = 256
body = bytearray(b"II*\0\0\0\0\0")
link = 4  # where the offset of the next directory goes
for level, side in enumerate((2560, 1280)):
    offsets = []
    count = (side // tile) ** 2
    for k in range(count):
        im = Image.effect_noise((tile, tile), 20 + k % 20).convert("RGB")
        data = io.BytesIO()
        im.save(data, "JPEG", quality=40)
        offsets.append(len(body))
        body += data.getvalue()
    bits_at = len(body)
    body += struct.pack("<3H", 8, 8, 8)
    offsets_at = len(body)
    body += struct.pack(f"<{count}I", *offsets)
    counts_at = len(body)
    body += struct.pack(f"<{count}I", *([10**9] * count))
    if len(body) % 2:
        body += b"\0"
    entries = [(254, 4, 1, level), (256, 4, 1, side), (257, 4, 1, side), (258, 3, 3, bits_at), (259, 3, 1, 7),
               (262, 3, 1, 6), (277, 3, 1, 3), (284, 3, 1, 1), (322, 3, 1, tile), (323, 3, 1, tile),
               (324, 4, count, offsets_at), (325, 4, count, counts_at)]
    body[link:link + 4] = struct.pack("<I", len(body))
    body += struct.pack("<H", len(entries))
    for tag, kind, n, value in entries:
        if kind == 3 and n == 1:
            body += struct.pack("<HHIHH", tag, kind, n, value, 0)
        else:
            body += struct.pack("<HHII", tag, kind, n, value)
    link = len(body)
    body += struct.pack("<I", 0)
for name in ("claims1.tif", "claims2.tif"):
    with open(os.path.join(work, name), "wb") as f:
        f.write(body)

# Two small pictures and their targets files: 32 MB of each kind, and a few bytes.
for name in ("a", "b"):
    Image.new("RGB", (64, 64), (200, 120, 90)).save(os.path.join(work, name + ".bmp"))
size = 32 * 1024 * 1024
for kind, text in (("numbers", "[" + ",".join(["0"] * (size // 2 - 1)) + "]"),
                   ("lines", "0,0\n" * (size // 4)),
                   ("small", "[0]")):
    folder = os.path.join(work, kind)
    os.makedirs(folder)
    for name in ("a", "b"):
        extension = ".csv" if kind == "lines" else ".geojson"
        with open(os.path.join(folder, name + extension), "w") as f:
            f.write(text)
PY

# Peak resident memory of one run, in MB. A run whose pictures fail (as these must) is measured
# all the same; one that does not run at all fails the benchmark.
peak() {
  rm -rf "$work/out"
  local status=0
  /usr/bin/time -f '%M' -o "$work/peak" "$batch" --method-setup "$work/method.ini" --quiet --out "$work/out" "$@" \
    >/dev/null 2>"$work/errors" || status=$?
  if [ "$status" -gt 1 ]; then
    cat "$work/errors" >&2
    return 1
  fi
  # time notes a failed run's status on a line before the figure.
  tail -n 1 "$work/peak" | awk '{ printf "%.1f", $1 / 1024 }'
}

# min | median | max of numbers, one a line.
spread() { sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                              printf "%.2f | %.2f | %.2f", v[1], m, v[NR] }'; }

for jobs in 1 2; do
  slides=("$work/claims1.tif")
  pictures=("$work/a.bmp")
  if [ "$jobs" = 2 ]; then
    slides+=("$work/claims2.tif")
    pictures+=("$work/b.bmp")
  fi
  : >"$work/slide.txt"
  : >"$work/numbers.txt"
  : >"$work/lines.txt"
  for ((r = 0; r < rounds; r++)); do
    peak --jobs "$jobs" --targets random:20 --field 512 "${slides[@]}" >>"$work/slide.txt"
    echo >>"$work/slide.txt"
    base="$(peak --jobs "$jobs" --targets "$work/small/" "${pictures[@]}")"
    for kind in numbers lines; do
      used="$(peak --jobs "$jobs" --targets "$work/$kind/" "${pictures[@]}")"
      awk -v u="$used" -v b="$base" -v n="$jobs" 'BEGIN { printf "%.3f\n", (u - b) / (32 * n) }' >>"$work/$kind.txt"
    done
  done
  echo "GOAL | 8 | tintara-batch peak MB, $jobs job(s) over $jobs 1.8 MB slide(s) whose tiles claim 1 GB each | <= 300 | $(spread <"$work/slide.txt")"
  echo "GOAL | 8 | tintara-batch peak above small targets files, $jobs job(s), 32 MB GeoJSON number arrays, multiples of the bytes read at once | <= 4 | $(spread <"$work/numbers.txt")"
  echo "GOAL | 8 | tintara-batch peak above small targets files, $jobs job(s), 32 MB tables of 0,0 lines, multiples of the bytes read at once | <= 8 | $(spread <"$work/lines.txt")"
done
