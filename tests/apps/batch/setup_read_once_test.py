#!/usr/bin/env python3
"""tintara-batch opens each setup file once before its first picture and never again: the
sort-method setup, the detection setup and the stain setup file are read into bytes, and both the
analysis and the hash in run.json come from those bytes, so a file changed during a run cannot be
analysed as one version and recorded as another. Counted with strace; skipped (exit 77) where
strace is missing or may not trace."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from batch_pictures import METHOD_SETUP, bmp  # noqa: E402

DETECT_SETUP = "\r\n".join([
    "[AUTODETECT]", "cdWorkingScale=1", "cdRadiusMin=3", "cdRadiusMax=12", ""])
STAIN_SETUP = "\r\n".join(["[STAINS]", "set=H-DAB", ""])

# (what, options, the setup files it must open once each)
RUNS = [
    ("detection with its own setup, two jobs, three pictures",
     ["--detect-setup", "detect.ini", "--jobs", "2"], ["method.ini", "detect.ini"]),
    ("a stain setup file", ["--stains", "stains.ini", "--targets", "random:8"], ["method.ini", "stains.ini"]),
]


def opened(trace, name):
    return sum(1 for line in trace.splitlines() if re.search(r'openat\(.*"(?:[^"]*/)?' + re.escape(name) + '"', line))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    args = parser.parse_args()
    strace = shutil.which("strace")
    if not strace:
        print("strace is not installed")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, text in (("method.ini", METHOD_SETUP), ("detect.ini", DETECT_SETUP), ("stains.ini", STAIN_SETUP)):
            with open(os.path.join(work, name), "w", newline="") as f:
                f.write(text)
        pictures = []
        for k in range(3):
            name = "p%d.bmp" % k
            with open(os.path.join(work, name), "wb") as f:
                f.write(bmp(60, 40, [(15 + 10 * k, 20, 6, (255, 0, 0)), (45, 20, 6, (0, 0, 255))]))
            pictures.append(name)
        for what, extra, files in RUNS:
            out = "out-%d" % RUNS.index((what, extra, files))
            trace = os.path.join(work, out + ".trace")
            command = [strace, "-f", "-qq", "-e", "trace=openat", "-o", trace, args.batch, "--quiet",
                       "--method-setup", "method.ini", "--out", out] + extra + pictures
            done = subprocess.run(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if not os.path.exists(trace) or "PTRACE" in done.stderr or "ptrace" in done.stderr:
                print("strace may not trace here: " + done.stderr.strip())
                return 77
            if done.returncode != 0:
                failures.append("%s: exit %d: %s" % (what, done.returncode, done.stderr.strip()))
                continue
            with open(trace) as f:
                text = f.read()
            for name in files:
                count = opened(text, name)
                if count != 1:
                    failures.append("%s: %s opened %d times" % (what, name, count))
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("each setup file opened once")
    return 0


if __name__ == "__main__":
    sys.exit(main())
