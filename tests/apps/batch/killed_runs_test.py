#!/usr/bin/env python3
"""tintara-batch killed outright again and again, then stopped at once with two Ctrl-C: each time
the next run finishes what the last one left, and at the end every picture has its row, its files
and an entry with its SHA-256 in run.json, and every run's entry says how it ended.

The kills come at set times after a run starts (the same every time the test runs), so they fall
at every point of a run: starting, analysing, writing a picture's files, its row, its entry."""
import argparse
import csv
import hashlib
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from batch_pictures import METHOD_SETUP, bmp  # noqa: E402

PICTURES = 24
KILL_AFTER = [0.02, 0.05, 0.08, 0.11, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5, 0.7, 1.0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    batch = os.path.abspath(parser.parse_args().batch)
    failures = []
    with tempfile.TemporaryDirectory(prefix="tintara-killed-") as work:
        pictures = []
        for k in range(PICTURES):
            name = os.path.join(work, f"p{k:02d}.bmp")
            with open(name, "wb") as f:
                f.write(bmp(400, 300, [(20 + 15 * k, 60, 12, (255, 0, 0)), (200, 150, 30, (0, 0, 255))]))
            pictures.append(name)
        with open(os.path.join(work, "method.ini"), "w", newline="") as f:
            f.write(METHOD_SETUP)
        out = os.path.join(work, "out")
        command = [batch, "--method-setup", os.path.join(work, "method.ini"), "--targets", "random:60",
                   "--annotate", "png", "--jobs", "2", "--quiet", "--out", out] + pictures
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")

        for delay in KILL_AFTER:
            process = subprocess.Popen(command, env=env, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            process.kill()
            process.wait()

        # Two Ctrl-C: the first asks to stop after the pictures in hand, the second stops at once.
        # They are sent once the run has begun its pictures (its journal is there), not while the
        # program is still starting, when a signal would end it as any program.
        process = subprocess.Popen(command, env=env, stderr=subprocess.PIPE, text=True)
        journal = ".run.json.journal."
        for _ in range(2000):
            if any(n.startswith(journal) and f".{process.pid}-" in n for n in os.listdir(out)):
                break
            time.sleep(0.005)
        time.sleep(0.1)
        process.send_signal(signal.SIGINT)
        time.sleep(0.01)
        process.send_signal(signal.SIGINT)
        _, err = process.communicate()
        if process.returncode not in (0, 128 + signal.SIGINT):
            failures.append(f"the run stopped at once ended with {process.returncode}: {err}")
        stopped_at_once = process.returncode == 128 + signal.SIGINT

        final = subprocess.run(command, env=env, capture_output=True, text=True)
        if final.returncode != 0:
            failures.append(f"the last run ended with {final.returncode}: {final.stderr}")

        with open(os.path.join(out, "summary.csv"), newline="") as f:
            rows = {r["file"]: r for r in csv.DictReader(f)}
        with open(os.path.join(out, "run.json")) as f:
            runs = json.load(f)["runs"]
        hashed = {}
        for run in runs:
            for p in run["pictures"]:
                if p["sha256"]:
                    hashed.setdefault(p["file"], set()).add(p["sha256"])
        for name in pictures:
            file = os.path.realpath(name)
            row = rows.get(file)
            if not row or row["error"]:
                failures.append(f"{file}: no good row: {row}")
                continue
            stem = row["name"]
            for suffix in (".results.txt", ".histosc.txt", ".html", ".targets.csv", ".annotated.png"):
                if not os.path.isfile(os.path.join(out, stem + suffix)):
                    failures.append(f"{file}: {stem + suffix} is missing")
            with open(os.path.join(out, stem + ".targets.csv"), newline="") as f:
                targets = len(list(csv.DictReader(f)))
            if str(targets) != row["targets"]:
                failures.append(f"{file}: its row counts {row['targets']} targets, its table {targets}")
            with open(name, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            if hashed.get(file) != {digest}:
                failures.append(f"{file}: run.json gives {hashed.get(file)}, the file is {digest}")
        if len(rows) != PICTURES:
            failures.append(f"{len(rows)} rows for {PICTURES} pictures")
        # The runs killed outright (all but a few killed before they had a journal) end unknown; the
        # one stopped at once and the last say how they ended.
        if runs[-1]["exit_status"] != 0 or not runs[-1]["finished"]:
            failures.append(f"the last run's entry: {runs[-1]['exit_status']}, {runs[-1]['finished']}")
        if stopped_at_once and not any(r["exit_status"] == 128 + signal.SIGINT and r["finished"] for r in runs):
            failures.append("no entry of the run stopped at once says how it ended")
        for run in runs:
            if run["exit_status"] is None and run["finished"] is not None:
                failures.append(f"an entry ends without a status: {run['id']}")
        for name in os.listdir(out):
            if ".tmp" in name or ".journal." in name:
                failures.append(f"{name} is left in the output folder")
            if name.endswith(".lock") and os.path.getsize(os.path.join(out, name)):
                failures.append(f"{name} still holds a note")
        print(f"{len(runs)} runs recorded, {sum(1 for r in runs if r['exit_status'] is None)} of them killed")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
