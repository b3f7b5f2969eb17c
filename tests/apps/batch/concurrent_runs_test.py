#!/usr/bin/env python3
"""tintara-batch as separate processes: two runs started at once into one output folder keep every
row of the shared summary table, and two pictures of the same name, one in each run, get files of
their own; a run reading its pictures from the standard input adds its rows to the same table."""
import argparse
import csv
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from batch_pictures import METHOD_SETUP, bmp  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    batch = os.path.abspath(parser.parse_args().batch)
    failures = []
    with tempfile.TemporaryDirectory(prefix="tintara-runs-") as work:
        for folder in ("x", "y"):
            os.makedirs(os.path.join(work, folder))
        runs = [[], []]
        for k in range(16):
            name = os.path.join("x" if k % 2 == 0 else "y", "same.bmp" if k < 2 else f"p{k}.bmp")
            with open(os.path.join(work, name), "wb") as f:
                f.write(bmp(140, 60, [(20 + 6 * k, 20, 9, (255, 0, 0) if k % 2 == 0 else (0, 0, 255))]))
            runs[k % 2].append(name)
        with open(os.path.join(work, "method.ini"), "w", newline="") as f:
            f.write(METHOD_SETUP)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        common = [batch, "--method-setup", "method.ini", "--targets", "random:12", "--out", "out", "--quiet",
                  "--jobs", "2"]
        started = [subprocess.Popen(common + pictures, cwd=work, env=env, stderr=subprocess.PIPE, text=True)
                   for pictures in runs]
        for process in started:
            _, err = process.communicate()
            if process.returncode != 0:
                failures.append(f"a run ended with {process.returncode}: {err}")

        later = ["x/late.bmp"]
        with open(os.path.join(work, later[0]), "wb") as f:
            f.write(bmp(140, 60, []))
        listed = subprocess.run(common + ["--from", "-"], cwd=work, env=env, input="\n".join(later) + "\n",
                                capture_output=True, text=True)
        if listed.returncode != 0:
            failures.append(f"the listed run ended with {listed.returncode}: {listed.stderr}")

        with open(os.path.join(work, "out", "summary.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        files = [r["file"] for r in rows]
        # The table knows a picture by its canonical path.
        expected = [os.path.realpath(os.path.join(work, name)) for name in runs[0] + runs[1] + later]
        if sorted(files) != sorted(expected):
            failures.append(f"rows lost or doubled: {sorted(files)} against {sorted(expected)}")
        if files[-1] != expected[-1]:
            failures.append("the later run's row is not last")
        names = {r["file"]: r["name"] for r in rows}
        if len(set(names.values())) != len(names):
            failures.append(f"two pictures share an output name: {names}")
        for file, name in names.items():
            with open(os.path.join(work, "out", name + ".targets.csv"), newline="") as f:
                owners = {row["file"] for row in csv.DictReader(f)}
            if owners != {file}:
                failures.append(f"{name}.targets.csv belongs to {owners}, not {file}")
        for r in rows:
            if r["error"] or not r["targets"] or r["targets"] != rows[0]["targets"]:
                failures.append(f"unexpected row {r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
