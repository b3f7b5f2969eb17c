#!/usr/bin/env bash
# Start-up of tintara-batch: the time from the start of its process to the moment it opens its
# first picture, for a plain run (read, analyse, write: no drawing, no stains, no slide) on a
# 16 x 16 picture, so that nearly all of it is the start.
#
# How it is measured: run with TINTARA_BATCH_STARTUP_CLOCK set, tintara-batch writes, as it is
# about to open its first picture, the processor time its process has taken since it started
# (CLOCK_PROCESS_CPUTIME_ID, user and system, every thread: the exec, the dynamic loader binding
# every library, static set-up, Qt's core application, reading the setup files) and the monotonic
# clock. No tracer runs beside it. The script notes the monotonic clock just before it starts the
# process (posix_spawn), so the wall figure includes starting the process as well.
#
# Paired and repeated: each round runs tintara-batch and then /bin/true, the floor of starting any
# program on this machine at that moment (its whole processor time, from wait4), and prints
# min / median / max over the rounds. The same pairs are taken for `tintara-batch --version`, the
# whole process. Given a second tintara-batch (an earlier build), each round also runs it the same
# way (a run whose only picture is missing ends right at its first open; --version) and prints the
# per-pair ratio of ours to it.
#
# Usage: startup_time.sh PATH/TO/tintara-batch [PATH/TO/EARLIER/tintara-batch]
# STARTUP_ROUNDS sets the number of rounds (default 21, at least 15 counted).
set -euo pipefail
batch="$(readlink -f "$1")"
earlier="${2:+$(readlink -f "$2")}"
rounds="${STARTUP_ROUNDS:-21}"
method="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/two_types_method.ini"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

LC_ALL=C /usr/bin/python3 - "$batch" "$earlier" "$rounds" "$method" "$work" <<'PY'
import os, re, shutil, statistics, struct, sys, time

batch, earlier, rounds, method, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
os.chdir(work)
# A 16 x 16 24-bit BMP, white with a red square.
w = h = 16
rows = b"".join(b"".join(b"\0\0\xff" if 4 <= x < 12 and 4 <= y < 12 else b"\xff\xff\xff" for x in range(w))
                for y in range(h))  # 48 bytes a row: no padding
with open("tiny.bmp", "wb") as f:
    f.write(struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows)

env = dict(os.environ, TINTARA_BATCH_STARTUP_CLOCK="1", LC_ALL="C")
null = os.open(os.devnull, os.O_WRONLY)
CLOCK = re.compile(rb"startup-clock cpu_ns=(\d+) monotonic_ns=(\d+)")


def spawn(argv, keep_stderr=False):
    """Starts argv; (processor ms of the whole process, wall ms, the process's standard error)."""
    err_r, err_w = os.pipe()
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, err_w if keep_stderr else null, 2)]
    started = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
    os.close(err_w)
    err = b""
    while True:
        chunk = os.read(err_r, 65536)
        if not chunk:
            break
        err += chunk
    os.close(err_r)
    _, status, usage = os.wait4(pid, 0)
    ended = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"startup_time: {argv} ended with {os.waitstatus_to_exitcode(status)}: {err.decode(errors='replace')}")
    return (usage.ru_utime + usage.ru_stime) * 1000, (ended - started) / 1e6, err, started


def first_open(program, out):
    """A plain run: processor ms and wall ms (from the spawn) to the first picture's open."""
    shutil.rmtree(out, ignore_errors=True)
    _, _, err, started = spawn([program, "--method-setup", method, "--targets", "random:5", "--quiet",
                                "--out", out, "tiny.bmp"], keep_stderr=True)
    found = CLOCK.search(err)
    if not found:
        sys.exit(f"startup_time: {program} wrote no start-up clock: {err.decode(errors='replace')}")
    return int(found.group(1)) / 1e6, (int(found.group(2)) - started) / 1e6


def missing_picture(program, out):
    """A plain run whose only picture is missing: it ends right at the first open."""
    shutil.rmtree(out, ignore_errors=True)
    return spawn([program, "--method-setup", method, "--targets", "random:5", "--quiet", "--out", out,
                  "missing.bmp"])[0]


def version(program):
    return spawn([program, "--version"])[0]


def floor():
    return spawn(["/bin/true"])[0]


for _ in range(3):  # the page cache warmed, not counted
    first_open(batch, "out")
    version(batch)
    if earlier:
        missing_picture(earlier, "out")

cpu, wall, floors, ours_version, version_floors, vs_earlier, version_vs_earlier = [], [], [], [], [], [], []
for _ in range(rounds):
    c, wl = first_open(batch, "out")
    cpu.append(c)
    wall.append(wl)
    floors.append(floor())
    ours_version.append(version(batch))
    version_floors.append(floor())
    if earlier:
        vs_earlier.append(missing_picture(batch, "out") / missing_picture(earlier, "out-earlier"))
        version_vs_earlier.append(version(batch) / version(earlier))


def mmm(values, digits=2):
    return " | ".join(f"{v:.{digits}f}" for v in (min(values), statistics.median(values), max(values)))


print(f"start-up: {rounds} rounds, each tintara-batch then /bin/true; min | median | max")
print(f"tintara-batch to its first picture, wall ms from the spawn: {mmm(wall)}")
print(f"/bin/true, processor ms (the floor of any program): {mmm(floors)}")
print(f"tintara-batch --version, processor ms: {mmm(ours_version)}; /bin/true paired: {mmm(version_floors)}")
print(f"tintara-batch --version less /bin/true, processor ms: "
      f"{mmm([a - b for a, b in zip(ours_version, version_floors)])}")
if earlier:
    print(f"ratio to {earlier}, a run ending at its first picture, processor time: {mmm(vs_earlier)}")
    print(f"ratio to {earlier}, --version, processor time: {mmm(version_vs_earlier)}")
print(f"GOAL | 5 | start-up to the first picture read, processor ms | <= 10 | {mmm(cpu)}")
PY
