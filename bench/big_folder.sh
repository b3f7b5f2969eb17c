#!/usr/bin/env bash
# The fixed cost of a run into a folder with a long history: one new 64 x 64 picture (random:5)
# analysed into a folder whose summary.csv holds 200,000 rows, whose .names.csv names those
# pictures and whose run.json holds 200 MB of earlier runs' records, against the same run into an
# empty folder. The folder is made once from a real run's row, name and record (each copied with
# another file and name); each round then adds one picture it has not seen, so every round is the
# same work. A second pair runs the same picture into a folder holding only the 200,000 rows.
#
# Paired and repeated: each round runs the empty folder, then the big one, as separate processes;
# processor time (user and system, from wait4) and peak resident memory (ru_maxrss) are taken per
# process, and each goal line gives the min / median / max of the per-pair ratios. The goal: a
# run's fixed cost stays within twice an empty folder's, in time and in memory.
#
# Usage: big_folder.sh PATH/TO/tintara-batch [ROUNDS]   (11 rounds, 5 in a quick run)
# BIG_FOLDER_ROWS sets the rows (default 200000) and BIG_FOLDER_RECORD_MB the record's size.
set -euo pipefail
export LC_ALL=C
batch="$(readlink -f "$1")"
rounds="${2:-11}"
[ "${TINTARA_BENCH_QUICK:-0}" = 1 ] && [ -z "${2:-}" ] && rounds=5
method="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/two_types_method.ini"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$batch" "$rounds" "$method" "$work" "${BIG_FOLDER_ROWS:-200000}" "${BIG_FOLDER_RECORD_MB:-200}" <<'PY'
import json, os, shutil, statistics, struct, sys, time

batch, rounds, method, work, rows, record_mb = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], \
    int(sys.argv[5]), int(sys.argv[6])
os.chdir(work)
null = os.open(os.devnull, os.O_WRONLY)


def bmp(path, seed):
    # 64 x 64, white with a red square placed by seed: each picture's file differs.
    w = h = 64
    rows_ = []
    for y in range(h):
        row = b"".join(b"\0\0\xff" if (x + seed) % 32 < 16 and y % 32 < 16 else b"\xff\xff\xff" for x in range(w))
        rows_.append(row)
    data = b"".join(rows_)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0) + data)


def run(out, picture):
    """One run: (processor s, wall s, peak kB); fails the script when the run fails."""
    argv = [batch, "--method-setup", method, "--targets", "random:5", "--quiet", "--out", out, picture]
    # The peak from /usr/bin/time, whose child starts from its small process: a child spawned
    # from this one would count this script's own memory as its peak.
    timed = ["/usr/bin/time", "-f", "%M", "-o", os.path.join(work, "peak")] + argv
    started = time.monotonic()
    err_r, err_w = os.pipe()
    pid = os.posix_spawn(timed[0], timed, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1),
                                                                    (os.POSIX_SPAWN_DUP2, err_w, 2)])
    os.close(err_w)
    err = b""
    while chunk := os.read(err_r, 65536):
        err += chunk
    os.close(err_r)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"big_folder: {' '.join(argv)} ended with {os.waitstatus_to_exitcode(status)}: {err.decode(errors='replace')}")
    with open(os.path.join(work, "peak")) as f:
        peak = int(f.read().split()[-1])
    return usage.ru_utime + usage.ru_stime, wall, peak


os.makedirs("pictures")
counter = [0]


def new_picture():
    counter[0] += 1
    path = os.path.join(work, "pictures", f"p{counter[0]:06d}.bmp")
    bmp(path, counter[0])
    return path


# A real run's files, to copy from.
run("model", new_picture())
with open("model/summary.csv", newline="") as f:
    header, row = f.read().split("\r\n")[:2]
with open("model/.names.csv", newline="") as f:
    names_header = f.read().split("\r\n")[0]
with open("model/run.json") as f:
    entry = json.load(f)["runs"][0]
first, rest = row.split(",", 1)
name_at = header.split(",").index("name")


def folder_rows(count):
    lines = [header]
    for k in range(count):
        cells = row.split(",")
        cells[0] = f"/data/study/slides/case{k // 100:05d}/field{k:07d}.jpg"
        cells[name_at] = f"field{k:07d}"
        lines.append(",".join(cells))
    return "\r\n".join(lines) + "\r\n"


def make_big(folder, with_history):
    os.makedirs(folder)
    with open(f"{folder}/summary.csv", "w", newline="") as f:
        f.write(folder_rows(rows))
    if not with_history:
        return
    with open(f"{folder}/.names.csv", "w", newline="") as f:
        f.write(names_header + "\r\n")
        for k in range(rows):
            f.write(f"field{k:07d},/data/study/slides/case{k // 100:05d}/field{k:07d}.jpg\r\n")
    # Earlier runs of 2,000 pictures each, as many as make the record's size.
    picture = entry["pictures"][0]
    with open(f"{folder}/run.json", "w") as f:
        f.write('{\n    "runs": [\n')
        size, k = 0, 0
        while size < record_mb * 1000 * 1000:
            e = dict(entry)
            e["id"] = f"2026-01-01T00:00:00Z bench {k}"
            e["pictures"] = [dict(picture, file=f"/data/study/slides/case{j // 100:05d}/field{j:07d}.jpg",
                                  name=f"field{j:07d}") for j in range(k * 2000 % rows, k * 2000 % rows + 2000)]
            text = ("" if k == 0 else ",\n") + "\n".join("        " + line for line in json.dumps(e, indent=4).split("\n"))
            f.write(text)
            size += len(text)
            k += 1
        f.write("\n    ]\n}\n")


make_big("big", True)
make_big("table", False)
record_bytes = os.path.getsize("big/run.json")
table_bytes = os.path.getsize("big/summary.csv")

for _ in range(2):  # the page cache warmed, not counted (and the list of names of the table-only
    # folder made from its table, once)
    shutil.rmtree("empty", ignore_errors=True)
    run("empty", new_picture())
    run("big", new_picture())
    run("table", new_picture())

cpu, rss, wall, table_cpu, table_rss = [], [], [], [], []
empty_cpu, big_cpu, empty_rss, big_rss, big_wall, empty_wall = [], [], [], [], [], []
for _ in range(rounds):
    shutil.rmtree("empty", ignore_errors=True)
    e_cpu, e_wall, e_rss = run("empty", new_picture())
    b_cpu, b_wall, b_rss = run("big", new_picture())
    t_cpu, _, t_rss = run("table", new_picture())
    cpu.append(b_cpu / e_cpu)
    rss.append(b_rss / e_rss)
    wall.append(b_wall / e_wall)
    table_cpu.append(t_cpu / e_cpu)
    table_rss.append(t_rss / e_rss)
    empty_cpu.append(e_cpu * 1000)
    big_cpu.append(b_cpu * 1000)
    empty_rss.append(e_rss / 1024)
    big_rss.append(b_rss / 1024)
    empty_wall.append(e_wall * 1000)
    big_wall.append(b_wall * 1000)


def mmm(values, digits=2):
    return " | ".join(f"{v:.{digits}f}" for v in (min(values), statistics.median(values), max(values)))


print(f"big folder: {rows} rows ({table_bytes / 1e6:.0f} MB), run.json {record_bytes / 1e6:.0f} MB; "
      f"{rounds} rounds; min | median | max")
print(f"empty folder: processor ms {mmm(empty_cpu)}; wall ms {mmm(empty_wall)}; peak MB {mmm(empty_rss)}")
print(f"big folder: processor ms {mmm(big_cpu)}; wall ms {mmm(big_wall)}; peak MB {mmm(big_rss)}")
print(f"big folder / empty folder, wall clock: {mmm(wall)}")
print(f"only the {rows} rows / empty folder: processor time {mmm(table_cpu)}; peak memory {mmm(table_rss)}")
what = f"one new picture into a folder of {rows // 1000}k summary rows and a {record_mb} MB run.json / into an empty folder"
print(f"GOAL | 8 | {what}, processor time | <= 2 | {mmm(cpu)}")
print(f"GOAL | 8 | {what}, peak memory | <= 2 | {mmm(rss)}")
PY
