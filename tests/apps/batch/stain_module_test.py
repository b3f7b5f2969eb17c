#!/usr/bin/env python3
"""tintara-batch takes OpenCV's nucleus steps from its stain module, opened the first time stains are
measured. A module that cannot be loaded (damaged, another library under its name, or the module of
another version of the program) fails each picture measured for stains with a sentence naming the
module and the loader's reason, never a crash, and leaves runs that measure no stains alone."""
import argparse
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from batch_pictures import METHOD_SETUP, bmp  # noqa: E402

MODULE = "libtintara-stain-steps.so"
SENTENCE = "stain measurement needs " + MODULE + ", which could not be loaded: "


def some_other_library(batch):
    """A real shared library the program links, which has none of the module's entry point."""
    listing = subprocess.run(["ldd", batch], stdout=subprocess.PIPE, text=True, check=True).stdout
    return re.search(r"libz\.so\.1 => (\S+)", listing).group(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    parser.add_argument("--other-version", required=True, help="a stain module of another program version")
    arguments = parser.parse_args()
    batch = os.path.abspath(arguments.batch)
    other_version = os.path.abspath(arguments.other_version)
    # What lies beside the program under the module's name, and what the loader's reason must say.
    cases = [
        ("a damaged module", lambda path: open(path, "w").write("not a library\n"), "file too short"),
        ("another library under the module's name", lambda path: shutil.copy(some_other_library(batch), path),
         "undefined symbol: tintara_stain_steps"),
        ("the module of another version", lambda path: shutil.copy(other_version, path),
         "is of another version of the program"),
    ]
    failures = []
    for what, make, reason in cases:
        with tempfile.TemporaryDirectory(prefix="tintara-module-") as work:
            # A copy of the program in a folder of its own (bin/, so that the installed place the
            # program looks at first lies inside the work folder too) finds the module beside it.
            folder = os.path.join(work, "bin")
            os.makedirs(folder)
            program = shutil.copy(batch, folder)
            make(os.path.join(folder, MODULE))
            for name in ("disc.bmp", "disc2.bmp"):
                with open(os.path.join(work, name), "wb") as f:
                    f.write(bmp(120, 80, [(40, 40, 14, (255, 0, 0)), (85, 40, 14, (0, 0, 255))]))
            with open(os.path.join(work, "method.ini"), "w", newline="") as f:
                f.write(METHOD_SETUP)
            command = [program, "--method-setup", "method.ini", "--targets", "random:12", "--quiet"]

            done = subprocess.run(command + ["--stains", "H-DAB", "--out", "stains", "disc.bmp", "disc2.bmp"],
                                  cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if done.returncode != 1:
                failures.append(f"{what}: a run measuring stains ended with {done.returncode}, not 1 (some failed)")
            with open(os.path.join(work, "stains", "summary.csv"), newline="") as f:
                errors = [row["error"] for row in csv.DictReader(f)]
            if len(errors) != 2 or not all(SENTENCE in e and reason in e for e in errors):
                failures.append(f"{what}: the pictures' errors do not name the module and why: {errors}")
            if done.stderr.count(SENTENCE) != 2:
                failures.append(f"{what}: the run did not say for each picture why: {done.stderr!r}")

            done = subprocess.run(command + ["--out", "plain", "disc.bmp"], cwd=work, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
            if done.returncode != 0 or not os.path.exists(os.path.join(work, "plain", "disc.results.txt")):
                failures.append(f"{what}: a run measuring no stains failed (exit {done.returncode}): {done.stderr!r}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
