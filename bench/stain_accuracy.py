"""How right the stain measurement is: tintara-batch --targets nuclei on pictures with known truth
(bench/stain_truth.py), condition by condition, beside the scikit-image reference pipeline of the
stain tests (tests/support/skimage_nuclei.py) on the same pictures.

Each found nucleus is matched to a true one by the Hungarian method within 2.5 micrometres (5 pixels
at 0.5 micrometres per pixel, at least 3 pixels); per condition the table gives recall, precision,
the share of matched nuclei with the right tier, and the errors of the positive share and H-score,
over several seeds (minimum, median, maximum). The goal lines (GOAL | 8 | ...) are those of the
table scripts/bench.sh prints: recall and precision at least 95 % (dense clusters 90 %), positive
share within 3 points, H-score within 10, no nucleus on blank glass or eosin stroma.

    stain_accuracy.py TINTARA_BATCH [--seeds N] [--keep DIR] [--no-peer] [--only NAME,...]
"""
import argparse
import csv
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import numpy as np  # noqa: E402
import stain_truth  # noqa: E402
from PIL import Image  # noqa: E402

ITEM = 8
PIXEL_SIZE = {"size 0.25": 0.25, "size 1": 1.0}


def pixel_size(condition):
    return PIXEL_SIZE.get(condition, 0.5)


def batch_arguments(condition):
    args = ["--stains", "estimate" if condition in ("rotated", "estimate") else "H-DAB", "--targets", "nuclei",
            "--pixel-size", repr(pixel_size(condition))]
    if condition == "vignette":
        args += ["--white", "auto"]
    return args


def file_name(condition, seed):
    return condition.replace(" ", "_").replace("+", "_").replace(".", "") + "_%d" % seed


def read_nuclei(path):
    if not os.path.exists(path):
        return []
    with open(path, newline="") as table:
        return [{"x": float(r["x"]), "y": float(r["y"]), "tier": int(r["tier"])} for r in csv.DictReader(table)]


def run_batch(batch, condition, pictures, out, extra=()):
    method = os.path.join(os.path.dirname(os.path.abspath(__file__)), "two_types_method.ini")
    command = [batch, "--jobs", "1", "--method-setup", method] + batch_arguments(condition) + list(extra) + ["--out", out] + pictures
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise RuntimeError("tintara-batch ended with %d: %s" % (run.returncode, run.stderr.strip()))
    return run.stderr


def peer_nuclei(rgb):
    import skimage_nuclei
    rows, _ = skimage_nuclei.measure_nuclei(rgb)
    return rows


def spread(values):
    v = sorted(values)
    n = len(v)
    median = v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2
    return v[0], median, v[-1]


def cell(values, absolute=False):
    if absolute:
        values = [abs(x) for x in values]
    low, median, high = spread(values)
    return "%.1f" % median if low == high else "%.1f (%.1f-%.1f)" % (median, low, high)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("batch")
    parser.add_argument("--seeds", type=int, default=1 if os.environ.get("TINTARA_BENCH_QUICK") == "1" else 3)
    parser.add_argument("--keep", help="keep the pictures and results in this folder")
    parser.add_argument("--no-peer", action="store_true")
    parser.add_argument("--only", help="conditions to run, separated by commas")
    args = parser.parse_args()
    conditions = [c for c, _ in stain_truth.CONDITIONS]
    if args.only:
        conditions = [c for c in conditions if c in args.only.split(",")]
    work = args.keep or tempfile.mkdtemp(prefix="tintara-stain-accuracy-")
    os.makedirs(work, exist_ok=True)
    seeds = [1000 + k for k in range(args.seeds)]
    results = {}
    notes = {}
    for condition in conditions:
        mpp = pixel_size(condition)
        radius = max(2.5 / mpp, 3.0)
        pictures, truths, rgbs = [], [], []
        for seed in seeds:
            rgb, truth, _ = stain_truth.render(condition, seed, mpp)
            path = os.path.join(work, file_name(condition, seed) + ".png")
            Image.fromarray(rgb).save(path)
            pictures.append(path)
            truths.append(truth)
            rgbs.append(rgb)
        out = os.path.join(work, "out-" + file_name(condition, 0))
        stderr = run_batch(args.batch, condition, pictures, out)
        ours, peers = [], []
        for seed, truth, rgb in zip(seeds, truths, rgbs):
            found = read_nuclei(os.path.join(out, file_name(condition, seed) + ".nuclei.csv"))
            ours.append(stain_truth.score(truth, found, radius))
            if not args.no_peer:
                peers.append(stain_truth.score(truth, peer_nuclei(rgb), radius))
        results[condition] = (ours, peers)
        said = [line for line in stderr.splitlines() if "warning" in line.lower() or "note" in line.lower()]
        if condition == "vignette":
            # The same pictures against the default white: the program must say the white is wrong.
            plain = run_batch(args.batch, "clean", pictures, out + "-white", ["--pixel-size", "0.5"])
            said = [line for line in plain.splitlines() if "white" in line.lower()]
        notes[condition] = said

    print("Stain measurement against the truth, %d seed(s) per condition; our figures, then the "
          "scikit-image reference pipeline's in brackets (median, and range over seeds)" % len(seeds))
    print()
    print("| condition | recall % | precision % | right tier % | positive error | H-score error | false nuclei |")
    print("|---|---|---|---|---|---|---|")
    for condition in conditions:
        ours, peers = results[condition]

        def both(key, absolute=False):
            text = cell([r[key] for r in ours], absolute)
            if peers:
                text += " [" + cell([r[key] for r in peers], absolute) + "]"
            return text

        print("| %s | %s | %s | %s | %s | %s | %s |" % (
            condition, both("recall"), both("precision"), both("tiers"), both("positive_error", True),
            both("h_error", True), both("false")))
    print()
    for condition in conditions:
        for line in notes[condition][:3]:
            print("%s: %s" % (condition, line.strip()))
    print()
    for condition in conditions:
        ours, _ = results[condition]
        what = "stain accuracy, %s (%s), " % (condition, dict(stain_truth.CONDITIONS)[condition])
        if condition in stain_truth.EMPTY:
            goal_line(what + "false nuclei", "<= 0", [r["false"] for r in ours])
            continue
        least = 90 if condition == "dense" else 95
        goal_line(what + "recall %", ">= %d" % least, [r["recall"] for r in ours])
        goal_line(what + "precision %", ">= 95", [r["precision"] for r in ours])
        goal_line(what + "positive share error, points", "<= 3", [abs(r["positive_error"]) for r in ours])
        goal_line(what + "H-score error", "<= 10", [abs(r["h_error"]) for r in ours])
    return 0


def goal_line(what, goal, values):
    low, median, high = spread(values)
    print("GOAL | %d | %s | %s | %.3f | %.3f | %.3f" % (ITEM, what, goal, low, median, high))


if __name__ == "__main__":
    sys.exit(main())
