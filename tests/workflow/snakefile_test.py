#!/usr/bin/env python3
"""The Snakemake workflow over generated pictures, run here on two cores:
- its merged table equals the table of one tintara-batch run over the same pictures, byte for
  byte, and every cell of a numeric column reads as a number;
- run again unchanged it does nothing, and a changed target source or option, or a picture
  written anew, runs the shards again, giving the table one run with the new setting gives;
- in 20 shards that start in the reverse of their order (as a cluster may start them), pictures
  whose names collide get the names one run gives them;
- by default every picture and whole-slide format is taken from the folder, by its extension in
  any case (braces in a name included), and nothing else;
- with a container image named, every job that runs tintara-batch runs it in that image (through
  a stand-in for Apptainer).

Fails (never skips) when snakemake is missing: it is one of the project's packages."""
import argparse
import csv
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from batch_pictures import METHOD_SETUP, bmp  # noqa: E402


TEXT_COLUMNS = {"file", "method", "name", "targets_source", "method_setup", "version", "error", "setup_sha256"}
RED, BLUE = (255, 0, 0), (0, 0, 255)


class Failure(Exception):
    pass


def check_numeric(table):
    with open(table, newline="") as f:
        rows = list(csv.DictReader(f))
    for row in rows:
        for column, cell in row.items():
            if column in TEXT_COLUMNS or (row["error"] and cell == ""):
                continue
            (float if column.startswith("p") else int)(cell)  # raises on anything but a number
    return rows


class Work:
    def __init__(self, folder, snakefile, batch):
        self.folder, self.snakefile, self.batch = folder, snakefile, batch
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder,
                        XDG_CACHE_HOME=os.path.join(folder, "cache"))

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def picture(self, name, discs):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(bmp(140, 60, discs))

    def snakemake(self, settings, extra=()):
        done = subprocess.run(
            ["snakemake", "-s", self.snakefile, "--cores", "2", "--directory", self.folder, *extra, "--config",
             *settings], cwd=self.folder, env=self.env, capture_output=True, text=True)
        if done.returncode != 0:
            raise Failure(f"snakemake ended with {done.returncode}:\n{done.stdout}\n{done.stderr}")
        return done.stdout + done.stderr

    def single(self, out, pictures, options):
        done = subprocess.run([self.batch, "--method-setup", "method.ini", "--out", out, "--quiet", *options,
                               *pictures], cwd=self.folder, env=self.env, capture_output=True, text=True)
        if done.returncode not in (0, 1):
            raise Failure(f"the single run ended with {done.returncode}: {done.stderr}")
        return self.read(out, "summary.csv")

    def read(self, *parts):
        with open(self.path(*parts), "rb") as f:
            return f.read()


def same_table(merged, alone, what):
    if merged != alone:
        raise Failure(f"{what}: the merged table differs from one run's:\n{merged.decode()}\n{alone.decode()}")


def merged_equals_one_run_and_reruns_on_changes(work):
    layouts = [
        [(20, 20, 9, RED), (60, 20, 9, RED), (100, 20, 9, BLUE)],
        [(20, 40, 9, BLUE)],
        [(70, 30, 12, RED), (110, 20, 6, BLUE)],
        [],
        [(30, 30, 20, RED)],
    ]
    for k, discs in enumerate(layouts):
        work.picture(f"pics/slide{k}.bmp", discs)
    with open(work.path("pics", "slide5.bmp"), "wb") as f:
        f.write(b"BM cut short")  # fails, and its row says why
    settings = ["pictures=pics", "method_setup=method.ini", "targets=random:20", "out=results", "shards=3",
                "threads=1", f"tintara_batch={work.batch}"]
    work.snakemake(settings)

    pictures = sorted(os.path.join("pics", f) for f in os.listdir(work.path("pics")))
    same_table(work.read("results", "summary.csv"), work.single("single", pictures, ["--targets", "random:20"]),
               "three shards")
    rows = check_numeric(work.path("results", "summary.csv"))
    # The table names each picture by its canonical path.
    canonical = [os.path.realpath(work.path(p)) for p in pictures]
    if [r["file"] for r in rows] != canonical or [bool(r["error"]) for r in rows] != [False] * 5 + [True]:
        raise Failure(f"unexpected rows: {rows}")
    for r in rows[:5]:
        for suffix in (".results.txt", ".targets.csv", ".html"):
            if not os.path.isfile(work.path("results", r["name"] + suffix)):
                raise Failure(f"missing {r['name']}{suffix}")
    shards = [f for f in os.listdir(work.path("results", "shards")) if f.endswith(".csv") and f[0].isdigit()]
    if len(shards) != 3:
        raise Failure(f"expected three shard tables: {shards}")

    said = work.snakemake(settings)
    if "Nothing to be done" not in said:
        raise Failure(f"the unchanged workflow ran again:\n{said}")

    # Each change reruns the shards; the table then is the one a run with that setting writes.
    changes = [
        ("targets=random:30", "targets_source", "random:30", ["--targets", "random:30"]),
        ("options=--diameter 8", "diameter", "8", ["--targets", "random:30", "--diameter", "8"]),
    ]
    for k, (change, column, value, options) in enumerate(changes):
        key = change.split("=")[0]
        settings = [s for s in settings if not s.startswith(key + "=")] + [change]
        work.snakemake(settings)
        rows = check_numeric(work.path("results", "summary.csv"))
        cells = {r[column] for r in rows if not r["error"]}
        if cells != {value}:
            raise Failure(f"after {change} the table's {column} column holds {cells}")
        same_table(work.read("results", "summary.csv"), work.single(f"single{k}", pictures, options), change)
    # A picture written anew (scanned again, under its old name) runs its shard again.
    work.picture("pics/slide1.bmp", [(20, 40, 9, RED), (60, 40, 9, RED)])
    said = work.snakemake(settings)
    if "rule shard:" not in said:
        raise Failure(f"a picture written anew did not run its shard again:\n{said}")
    same_table(work.read("results", "summary.csv"), work.single("single-rewritten", pictures, options),
               "a picture written anew")
    print("the merged table of three shards equals one run's, and reruns when the targets, options or a picture change")


def slide_formats_taken_by_default(work):
    taken = ["a.bmp", "b.JPG", "c.jpeg", "d.gif", "e.ico", "f.wmf", "g.png", "h.tif", "i.TIFF", "j.svs",
             "k.ndpi", "l.mrxs", "m.scn", "n.SVS", "r{1}.png"]
    left = ["notes.txt", "o.vsi", "p.csv", "q"]
    os.makedirs(work.path("pics", "sub.svs"))  # a folder is no picture, whatever its name
    for name in taken + left:
        open(work.path("pics", name), "wb").close()
    work.snakemake(["pictures=pics", "method_setup=method.ini", "out=listed", f"tintara_batch={work.batch}"],
                   ["listed/shards/all.list"])
    with open(work.path("listed", "shards", "all.list")) as f:
        listed = [os.path.basename(line.rstrip("\n")) for line in f]
    if listed != sorted(taken):
        raise Failure(f"the default extensions took {listed}, not {sorted(taken)}")
    print(f"by default the workflow takes {len(taken)} files of every picture and slide format, and no other file")


# Later shards start first: the wrapper holds each shard's run back by its number, so without
# names settled beforehand, a picture of a later shard would take a name first.
WRAPPER = """#!/bin/sh
for a in "$@"; do
  case "$a" in */shards/[0-9]*.list) k=$(basename "$a" .list) ;; esac
done
[ -z "$k" ] || sleep "$(awk "BEGIN {{ print (21 - $k) * 0.05 }}")"
exec {batch} "$@"
"""


def twenty_shards_keep_the_names_of_one_run(work):
    names = ["a.bmp", "a.png", "a.bmp.bmp"] + [f"p{k:02}.bmp" for k in range(15)] + ["z.bmp", "z.bmp.jpg"]
    assert len(names) == 20  # one picture a shard
    for k, name in enumerate(names):
        work.picture(os.path.join("many", name), [(20 + 5 * k, 30, 9, RED if k % 3 else BLUE)])
    wrapper = work.path("slow-start-batch")
    with open(wrapper, "w") as f:
        f.write(WRAPPER.format(batch=work.batch))
    os.chmod(wrapper, os.stat(wrapper).st_mode | stat.S_IXUSR)
    work.snakemake(["pictures=many", "method_setup=method.ini", "targets=random:10", "out=sharded", "shards=20",
                    "threads=1", f"tintara_batch={wrapper}"])
    shards = [f for f in os.listdir(work.path("sharded", "shards")) if f.endswith(".csv") and f[0].isdigit()]
    if len(shards) != 20:
        raise Failure(f"expected 20 shard tables: {len(shards)}")
    pictures = sorted(os.path.join("many", f) for f in names)
    alone = work.single("one", pictures, ["--targets", "random:10"])
    with open(work.path("sharded", "summary.csv"), newline="") as f:
        got = [(r["file"], r["name"]) for r in csv.DictReader(f)]
    with open(work.path("one", "summary.csv"), newline="") as f:
        want = [(r["file"], r["name"]) for r in csv.DictReader(f)]
    if got != want:
        raise Failure(f"20 shards named the pictures otherwise than one run:\n{got}\n{want}")
    same_table(work.read("sharded", "summary.csv"), alone, "20 shards")
    for _, name in want:
        if not os.path.isfile(work.path("sharded", name + ".targets.csv")):
            raise Failure(f"missing {name}.targets.csv")
    print(f"20 shards started in reverse give one run's names: {', '.join(n for _, n in want[:4])}, ...")


# A stand-in for Apptainer: runs the command it is given as "exec ... IMAGE SHELL -c COMMAND" on
# this machine, with a tintara-batch on the PATH that notes the image it was run in.
CONTAINER_RUNNER = """#!/usr/bin/env python3
import os, sys
args = sys.argv[1:]
if args == ["--version"]:
    print("apptainer version 1.1.9")
    sys.exit(0)
k = args.index("exec") + 1
while args[k].startswith("-"):
    k += 2 if args[k] in ("--home", "--pwd", "--bind", "-B") else 1
image, shell = args[k], args[k + 1]
os.environ["PATH"] = os.environ["INSIDE_BIN"] + os.pathsep + os.environ["PATH"]
os.environ["CONTAINER_IMAGE"] = image
os.execvp(shell, [shell] + args[k + 2:])
"""
INSIDE_BATCH = """#!/bin/sh
echo "${{CONTAINER_IMAGE:-none}} $1" >> {log}
exec {batch} "$@"
"""


def jobs_run_in_the_container_named(work):
    for k in range(4):
        work.picture(f"pics/p{k}.bmp", [(20 + 20 * k, 20, 9, RED)])
    outside, inside = work.path("outside"), work.path("inside")
    for folder, name, text in ((outside, "singularity", CONTAINER_RUNNER),
                               (inside, "tintara-batch", INSIDE_BATCH.format(log=work.path("calls"), batch=work.batch))):
        os.makedirs(folder)
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
        os.chmod(os.path.join(folder, name), 0o755)
    open(work.path("tintara.sif"), "w").close()
    work.env["PATH"] = outside + os.pathsep + work.env["PATH"]
    work.env["INSIDE_BIN"] = inside
    work.snakemake(["pictures=pics", "method_setup=method.ini", "targets=random:10", "out=contained", "shards=2",
                    "threads=1", "container=tintara.sif"], ["--use-singularity"])
    with open(work.path("calls")) as f:
        calls = sorted(line.split() for line in f)
    # Every run of tintara-batch: the names, the two shards and the merge, each in the image.
    images = {image for image, _ in calls}
    kinds = [first if first in ("names", "merge") else "shard" for _, first in calls]
    if images != {"tintara.sif"} or sorted(kinds) != ["merge", "names", "shard", "shard"]:
        raise Failure(f"tintara-batch ran otherwise than in the container for each job: {calls}")
    same_table(work.read("contained", "summary.csv"),
               work.single("single", [f"pics/p{k}.bmp" for k in range(4)], ["--targets", "random:10"]),
               "in the container")
    print("with a container named, the names, shard and merge jobs run tintara-batch in it")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--snakefile", required=True)
    parser.add_argument("--batch", required=True)
    args = parser.parse_args()
    if not shutil.which("snakemake"):
        print("snakemake is not installed (Debian package snakemake, listed in scripts/packages.txt)")
        return 1
    failed = 0
    for check in (merged_equals_one_run_and_reruns_on_changes, slide_formats_taken_by_default,
                  twenty_shards_keep_the_names_of_one_run, jobs_run_in_the_container_named):
        with tempfile.TemporaryDirectory(prefix="tintara-workflow-") as folder:
            work = Work(folder, os.path.abspath(args.snakefile), os.path.abspath(args.batch))
            with open(work.path("method.ini"), "w", newline="") as f:
                f.write(METHOD_SETUP)
            try:
                check(work)
            except Failure as failure:
                print(f"FAILED {check.__name__}: {failure}")
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
