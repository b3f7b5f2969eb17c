"""scikit-image's side of bench_stain_vs_skimage: stays running beside the benchmark program and,
for each line it reads, finds and measures the nuclei of the picture once with the reference
pipeline of the stain tests (tests/support/skimage_nuclei.py) and answers with the processor time
that took, in whole nanoseconds.

Arguments: the picture (any format scikit-image reads) and the path of a binary PPM to write it to,
for the benchmark program to read the very same pixels. The first line it writes is "ready", or
why it cannot run.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
try:
    import skimage_nuclei
    from skimage import io
except ImportError as e:
    print(f"no scikit-image in this Python ({e})", flush=True)
    sys.exit(1)


def main():
    if not os.path.isfile(sys.argv[1]):
        print(f"no picture {sys.argv[1]}", flush=True)
        sys.exit(1)
    rgb = io.imread(sys.argv[1])[..., :3].copy()
    with open(sys.argv[2], "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (rgb.shape[1], rgb.shape[0]))
        out.write(rgb.astype("uint8").tobytes())
    rows, _ = skimage_nuclei.measure_nuclei(rgb)
    print("ready", flush=True)
    for _ in sys.stdin:
        start = time.process_time_ns()
        skimage_nuclei.measure_nuclei(rgb)
        print(time.process_time_ns() - start, flush=True)


main()
