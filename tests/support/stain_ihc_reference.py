"""Tintara's nuclei on a real DAB and hematoxylin picture against a reference pipeline written with
scikit-image (skimage_nuclei.py), both with the default setup:
  - at least 85 % of the reference's nuclei have a nucleus of Tintara within 5 pixels, and at least
    80 % of its DAB-positive ones;
  - Tintara's positive share lies within 5 points of 55 % and its H-score within 15 of 88.

With --batch, tintara-batch measures the same picture with --targets nuclei: its nuclei table must be
the tool's byte for byte, its summary row must give the same figures, and runs with one job and with
two over two copies of the picture must write the same bytes.

The picture is scikit-image's immunohistochemistry sample (Debian's python3-skimage); without it the
test is skipped (exit status 77). Run by CTest:
    stain_ihc_reference.py --tool build/tests/stain_nuclei_tool [--picture ihc.png]
        [--batch build/tintara-batch --method-setup sample/brown-blue.ini]
"""
import argparse
import csv
import math
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
DEFAULT_PICTURE = "/usr/lib/python3/dist-packages/skimage/data/ihc.png"


def write_ppm(path, rgb):
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (rgb.shape[1], rgb.shape[0]))
        out.write(rgb.astype("uint8").tobytes())


def read_nuclei(path):
    with open(path, newline="") as table:
        return [{"x": float(r["x"]), "y": float(r["y"]), "tier": int(r["tier"])} for r in csv.DictReader(table)]


def matched_share(reference, ours, radius=5.0):
    """The share of reference nuclei with one of ours within radius, each of ours used once."""
    pairs = sorted((math.hypot(r["x"] - o["x"], r["y"] - o["y"]), i, j)
                   for i, r in enumerate(reference) for j, o in enumerate(ours)
                   if abs(r["x"] - o["x"]) <= radius and abs(r["y"] - o["y"]) <= radius)
    used_r, used_o = set(), set()
    for d, i, j in pairs:
        if d <= radius and i not in used_r and j not in used_o:
            used_r.add(i)
            used_o.add(j)
    return used_r


def folder_files(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        # run.json records each run itself (its start, its command line with its --jobs).
        if os.path.isfile(path) and not name.startswith(".") and name != "run.json":
            with open(path, "rb") as f:
                files[name] = f.read()
    return files


def check_batch(args, picture, tool_table, tool_scores, work):
    """tintara-batch over the picture: the tool's nuclei, the same figures, the same bytes for any --jobs."""
    failures = []
    copies = []
    for name in ("ihc.png", "ihc-copy.png"):
        copies.append(os.path.join(work, name))
        shutil.copyfile(picture, copies[-1])
    outputs = []
    for jobs in ("1", "2"):
        out = os.path.join(work, "batch-jobs-" + jobs)
        run = subprocess.run([args.batch, "--quiet", "--jobs", jobs, "--method-setup", args.method_setup,
                              "--targets", "nuclei", "--out", out] + copies, capture_output=True, text=True)
        if run.returncode != 0:
            return [f"tintara-batch --jobs {jobs} ended with {run.returncode}: {run.stderr.strip()}"]
        outputs.append(folder_files(out))
    if outputs[0] != outputs[1]:
        differ = sorted(n for n in set(outputs[0]) | set(outputs[1]) if outputs[0].get(n) != outputs[1].get(n))
        failures.append("--jobs 1 and --jobs 2 wrote different files: " + ", ".join(differ))
    files = outputs[0]
    with open(tool_table, "rb") as f:
        if files.get("ihc.nuclei.csv") != f.read():
            failures.append("the batch's ihc.nuclei.csv is not the tool's nuclei table")
    rows = list(csv.DictReader(files["summary.csv"].decode().splitlines()))
    row = rows[0]
    t = tool_scores["tiers"]
    print(f"tintara-batch: {row['nuclei']} nuclei, tiers {row['negative']}/{row['tier1']}/{row['tier2']}/"
          f"{row['tier3']}, positive {row['stain_positive']} %, H-score {row['h_score']}, Allred {row['allred']} "
          f"({row['allred_proportion']}+{row['allred_intensity']}), labelling index by area "
          f"{row['labelling_index_area']} %, {row['targets']} targets; --jobs 1 and 2 "
          + ("identical" if outputs[0] == outputs[1] else "DIFFERENT"))
    wanted = {"nuclei": str(tool_scores["nuclei"]), "negative": str(t[0]), "tier1": str(t[1]),
              "tier2": str(t[2]), "tier3": str(t[3]), "stain_positive": f"{tool_scores['positive']:.1f}",
              "h_score": f"{tool_scores['h_score']:.1f}", "stain_set": "H-DAB; sizes in pixels",
              "compartment": "nucleus",
              "targets": str(min(tool_scores["nuclei"], 238))}
    for column, value in wanted.items():
        if row.get(column) != value:
            failures.append(f"summary column {column} is {row.get(column)!r}, the tool gives {value!r}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--picture", default=DEFAULT_PICTURE)
    parser.add_argument("--batch", help="tintara-batch, to measure the picture with as well")
    parser.add_argument("--method-setup", help="the sort-method setup file the batch run takes")
    args = parser.parse_args()
    if args.batch and not args.method_setup:
        parser.error("--batch needs --method-setup")
    if not os.path.isfile(args.picture):
        print(f"skipped: no {args.picture} (Debian's python3-skimage)")
        return SKIP
    try:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import skimage_nuclei
        from skimage import io
    except ImportError as e:
        print(f"FAILED: the reference needs scikit-image and SciPy ({e})")
        return 1

    rgb = io.imread(args.picture)[..., :3]
    failures = []
    c = skimage_nuclei.amounts(rgb)
    difference = skimage_nuclei.check_deconvolution(rgb, c)
    if difference > 1e-9:
        failures.append(f"6 x separate_stains differs from the amounts by {difference}")

    reference, ref_scores = skimage_nuclei.measure_nuclei(rgb)
    with tempfile.TemporaryDirectory() as work:
        ppm = os.path.join(work, "picture.ppm")
        table = os.path.join(work, "nuclei.csv")
        write_ppm(ppm, rgb)
        run = subprocess.run([args.tool, ppm, table], capture_output=True, text=True)
        if run.returncode != 0:
            print(f"FAILED: {args.tool} ended with {run.returncode}: {run.stderr.strip()}")
            return 1
        ours = read_nuclei(table)
        ours_scores = skimage_nuclei.scores([o["tier"] for o in ours])
        if args.batch:
            failures += check_batch(args, args.picture, table, ours_scores, work)

    found = matched_share(reference, ours)
    positives = [i for i, r in enumerate(reference) if r["tier"] > 0]
    found_share = 100.0 * len(found) / max(len(reference), 1)
    positive_share = 100.0 * sum(1 for i in positives if i in found) / max(len(positives), 1)

    def line(name, s):
        t = s["tiers"]
        return (f"{name}: {s['nuclei']} nuclei, tiers {t[0]}/{t[1]}/{t[2]}/{t[3]}, "
                f"positive {s['positive']:.1f} %, H-score {s['h_score']:.1f}")

    print(line("reference (scikit-image)", ref_scores))
    print(line("Tintara", ours_scores) + f"  [{run.stdout.strip()}]")
    print(f"reference nuclei with one of Tintara's within 5 px: {found_share:.1f} % "
          f"({len(found)} of {len(reference)}); of its DAB-positive ones: {positive_share:.1f} % "
          f"({sum(1 for i in positives if i in found)} of {len(positives)})")

    if found_share < 85:
        failures.append(f"only {found_share:.1f} % of the reference's nuclei were found (85 % needed)")
    if positive_share < 80:
        failures.append(f"only {positive_share:.1f} % of its DAB-positive nuclei were found (80 % needed)")
    if abs(ours_scores["positive"] - 55) > 5:
        failures.append(f"positive share {ours_scores['positive']:.1f} % is not within 5 points of 55 %")
    if abs(ours_scores["h_score"] - 88) > 15:
        failures.append(f"H-score {ours_scores['h_score']:.1f} is not within 15 of 88")
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
