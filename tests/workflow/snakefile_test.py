#!/usr/bin/env python3
"""The Snakemake workflow over a few generated pictures, run here on two cores: its merged table
equals the table of one tintara-batch run over the same pictures, byte for byte, and every cell of
a numeric column reads as a number.

Fails (never skips) when snakemake is missing: it is one of the project's packages."""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from batch_pictures import METHOD_SETUP, bmp  # noqa: E402


TEXT_COLUMNS = {"file", "method", "name", "targets_source", "method_setup", "version", "error"}


def check_numeric(table):
    with open(table, newline="") as f:
        rows = list(csv.DictReader(f))
    for row in rows:
        for column, cell in row.items():
            if column in TEXT_COLUMNS or (row["error"] and cell == ""):
                continue
            (float if column.startswith("p") else int)(cell)  # raises on anything but a number
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--snakefile", required=True)
    parser.add_argument("--batch", required=True)
    args = parser.parse_args()
    args.batch = os.path.abspath(args.batch)
    snakemake = shutil.which("snakemake")
    if not snakemake:
        print("snakemake is not installed (Debian package snakemake, listed in scripts/packages.txt)")
        return 1

    with tempfile.TemporaryDirectory(prefix="tintara-workflow-") as work:
        os.makedirs(os.path.join(work, "pics"))
        red, blue = (255, 0, 0), (0, 0, 255)
        layouts = [
            [(20, 20, 9, red), (60, 20, 9, red), (100, 20, 9, blue)],
            [(20, 40, 9, blue)],
            [(70, 30, 12, red), (110, 20, 6, blue)],
            [],
            [(30, 30, 20, red)],
        ]
        for k, discs in enumerate(layouts):
            with open(os.path.join(work, "pics", f"slide{k}.bmp"), "wb") as f:
                f.write(bmp(140, 60, discs))
        with open(os.path.join(work, "pics", "slide5.bmp"), "wb") as f:
            f.write(b"BM cut short")  # fails, and its row says why
        with open(os.path.join(work, "method.ini"), "w", newline="") as f:
            f.write(METHOD_SETUP)

        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=work, XDG_CACHE_HOME=os.path.join(work, "cache"))
        flow = subprocess.run(
            [snakemake, "-s", os.path.abspath(args.snakefile), "--cores", "2", "--directory", work, "--config",
             "pictures=pics", "method_setup=method.ini", "targets=random:20", "out=results", "shards=3",
             "threads=1", f"tintara_batch={args.batch}"],
            cwd=work, env=env, capture_output=True, text=True)
        if flow.returncode != 0:
            print(flow.stdout, flow.stderr)
            print(f"snakemake ended with {flow.returncode}")
            return 1

        pictures = sorted(os.path.join("pics", f) for f in os.listdir(os.path.join(work, "pics")))
        single = subprocess.run(
            [args.batch, "--method-setup", "method.ini", "--targets", "random:20", "--out", "single", "--quiet"]
            + pictures, cwd=work, env=env, capture_output=True, text=True)
        if single.returncode != 1:  # one picture is damaged
            print(single.stderr)
            print(f"the single run ended with {single.returncode}")
            return 1

        merged = open(os.path.join(work, "results", "summary.csv"), "rb").read()
        alone = open(os.path.join(work, "single", "summary.csv"), "rb").read()
        if merged != alone:
            print("the merged table differs from one run's:")
            print(merged.decode())
            print(alone.decode())
            return 1
        rows = check_numeric(os.path.join(work, "results", "summary.csv"))
        if [r["file"] for r in rows] != pictures or [bool(r["error"]) for r in rows] != [False] * 5 + [True]:
            print("unexpected rows:", rows)
            return 1
        for r in rows[:5]:
            for suffix in (".results.txt", ".targets.csv", ".html"):
                if not os.path.isfile(os.path.join(work, "results", r["name"] + suffix)):
                    print("missing", r["name"] + suffix)
                    return 1
        shards = [f for f in os.listdir(os.path.join(work, "results", "shards")) if f.endswith(".csv")]
        if len(shards) != 3:
            print("expected three shard tables:", shards)
            return 1
        print(f"the merged table of {len(shards)} shards equals one run's: {len(rows)} rows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
