"""Pillow's side of bench_palette_vs_pillow: stays running beside the benchmark program and, for
each line it reads, reduces the picture once to the fixed table of 16 colours with Floyd-Steinberg
error diffusion and answers with the processor time that took, in whole nanoseconds.

Arguments: the picture (a binary PPM file) and the table as 48 comma-separated numbers, red,
green and blue of each colour. The first line it writes is "ready", or why it cannot run.
"""
import sys
import time

try:
    from PIL import Image
except ImportError:
    print("no Pillow in this Python", flush=True)
    sys.exit(1)


def main():
    picture = Image.open(sys.argv[1])
    picture.load()
    table = Image.new("P", (1, 1))
    table.putpalette([int(v) for v in sys.argv[2].split(",")])
    dither = Image.Dither.FLOYDSTEINBERG if hasattr(Image, "Dither") else Image.FLOYDSTEINBERG
    # With a table given, quantize maps every pixel to the nearest of its colours and diffuses
    # the error; check once that the result uses that table and nothing else.
    reduced = picture.quantize(colors=16, palette=table, dither=dither)
    if reduced.mode != "P" or len(reduced.getpalette()) != 48:
        print("Pillow did not keep the 16-colour table", flush=True)
        sys.exit(1)
    print("ready", flush=True)
    for _ in sys.stdin:
        start = time.process_time_ns()
        picture.quantize(colors=16, palette=table, dither=dither)
        print(time.process_time_ns() - start, flush=True)


main()
