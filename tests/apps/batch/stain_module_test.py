#!/usr/bin/env python3
"""tintara-batch takes OpenCV's nucleus steps from its stain module, opened the first time stains are
measured, and draws metafiles with tintara-wmf-draw. Both are looked for where the program is
installed, relative to the running program, never at the build folder's path: a copy of the program
without them does not find the build's. A module that cannot be loaded (missing, damaged, cut
short, another library under its name, or the module of another version of the program) is read
before it is loaded and fails each picture measured for stains with a sentence naming the module and
the reason, never a crash, and leaves runs that measure no stains alone."""
import argparse
import csv
import os
import re
import shutil
import struct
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


def cut_short(module, path, length):
    with open(module, "rb") as f:
        head = f.read(length)
    with open(path, "wb") as f:
        f.write(head)


def metafile():
    """A placeable metafile of 100 x 100 units that draws nothing."""
    words = [0xCDD7, 0x9AC6, 0, 0, 0, 100, 100, 1440, 0, 0]
    checksum = 0
    for w in words:
        checksum ^= w
    placeable = struct.pack("<10HH", *words, checksum)
    records = struct.pack("<IH", 3, 0)  # the end
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(records)) // 2, 0, 3, 0)
    return placeable + header + records


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--batch", required=True)
    parser.add_argument("--module", required=True, help="the stain module of the build")
    parser.add_argument("--other-version", required=True, help="a stain module of another program version")
    arguments = parser.parse_args()
    batch = os.path.abspath(arguments.batch)
    module = os.path.abspath(arguments.module)
    other_version = os.path.abspath(arguments.other_version)
    # What lies beside the program under the module's name, and what the reason must say.
    cases = [
        ("no module: the build's is not taken", None, "it is not installed with the program"),
        ("a damaged module", lambda path: open(path, "w").write("not a library\n"), "is no shared library"),
        ("a module cut short", lambda path: cut_short(module, path, 30 * 1024), "is cut short"),
        ("another library under the module's name", lambda path: shutil.copy(some_other_library(batch), path),
         "is no module of this program"),
        ("the module of another version", lambda path: shutil.copy(other_version, path),
         "is of another version of the program (0.9.9)"),
    ]
    failures = []
    for what, make, reason in cases:
        with tempfile.TemporaryDirectory(prefix="tintara-module-") as work:
            # A copy of the program in a folder of its own (bin/, so that the installed place the
            # program looks at first lies inside the work folder too) finds the module beside it.
            folder = os.path.join(work, "bin")
            os.makedirs(folder)
            program = shutil.copy(batch, folder)
            if make:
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

            # Nor is the build's metafile drawing program taken by a copy without its own.
            if make is None:
                with open(os.path.join(work, "empty.wmf"), "wb") as f:
                    f.write(metafile())
                done = subprocess.run(command + ["--out", "drawn", "empty.wmf"], cwd=work, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
                if done.returncode != 1 or "tintara-wmf-draw, is missing from the installation" not in done.stderr:
                    failures.append(f"a copy without tintara-wmf-draw drew a metafile (exit {done.returncode}): "
                                    f"{done.stderr!r}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
