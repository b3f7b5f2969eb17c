#!/usr/bin/env python3
"""With TINTARA_BATCH_STARTUP_CLOCK set, tintara-batch notes once, as it opens its first picture, the
processor time it has taken and the monotonic clock (bench/startup_time.sh reads them); without it,
nothing. The clock lies within the run, and the processor time is above 0."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from batch_pictures import METHOD_SETUP, bmp  # noqa: E402

LINE = re.compile(r"^tintara-batch: startup-clock cpu_ns=(\d+) monotonic_ns=(\d+)$", re.M)

# (the switch set, jobs, how many lines the run must write)
CASES = [(True, 1, 1), (True, 2, 1), (False, 1, 0)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    batch = os.path.abspath(parser.parse_args().batch)
    failures = []
    with tempfile.TemporaryDirectory(prefix="tintara-clock-") as work:
        for name in ("a.bmp", "b.bmp", "c.bmp"):
            with open(os.path.join(work, name), "wb") as f:
                f.write(bmp(60, 40, [(20, 20, 8, (255, 0, 0))]))
        with open(os.path.join(work, "method.ini"), "w", newline="") as f:
            f.write(METHOD_SETUP)
        for k, (switch, jobs, lines) in enumerate(CASES):
            env = {key: value for key, value in os.environ.items() if key != "TINTARA_BATCH_STARTUP_CLOCK"}
            if switch:
                env["TINTARA_BATCH_STARTUP_CLOCK"] = "1"
            before = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            done = subprocess.run([batch, "--method-setup", "method.ini", "--targets", "random:5", "--quiet",
                                   "--jobs", str(jobs), "--out", f"out{k}", "a.bmp", "b.bmp", "c.bmp"],
                                  cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            after = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            what = f"switch {'set' if switch else 'unset'}, {jobs} job(s)"
            found = LINE.findall(done.stderr)
            if done.returncode != 0:
                failures.append(f"{what}: the run failed (exit {done.returncode}): {done.stderr!r}")
            if len(found) != lines or done.stderr.count("startup-clock") != lines:
                failures.append(f"{what}: {len(found)} start-up lines, not {lines}: {done.stderr!r}")
            for cpu, monotonic in found:
                if int(cpu) <= 0 or not before < int(monotonic) < after:
                    failures.append(f"{what}: cpu_ns={cpu} monotonic_ns={monotonic} outside the run "
                                    f"({before} to {after})")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
