#!/usr/bin/python3
"""The table of speed and memory goals, built from the output of a benchmark run.

Reads the log scripts/bench.sh writes: each benchmark's output between the lines
"== NAME" and "== end NAME: exit status N", with its goal lines

    GOAL | <item> | <what is measured, with unit> | <= X or >= X | <min> | <median> | <max>

and the lines "NOT MEASURED | <item> | <what> | <reason>" of a benchmark that could not measure a
goal. Prints one Markdown table of every goal, by item: the median decides whether a goal is met.
A goal that was not measured shows as a row saying why: its benchmark failed, was skipped, never
ran, printed no goal line or printed numbers that are not plain decimals with a point.

    goal_table.py LOG [EXPECTED]

EXPECTED lists, one per line "<benchmark> | <item> | <what>", the goals each benchmark must
report; a listed benchmark that reports none of its item shows as not measured.
Exit status: 0 when every goal was measured, 1 when one was not (met or not does not count).
"""
import re
import sys

NUMBER = re.compile(r"-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?")
GOAL = re.compile(r"(<=|>=) *(\S+)")
START = re.compile(r"== (\S+)$")
END = re.compile(r"== end (\S+): exit status ([0-9]+)$")
# What Google Benchmark prints for a benchmark that skipped itself with an error.
BENCHMARK_ERROR = re.compile(r"ERROR OCCURRED: '(.*)'")
# Google Benchmark colours its table even into a pipe, and a line printed after a coloured row
# starts with the code that ends the colour.
COLOUR = re.compile(r"\x1b\[[0-9;]*m")


def number(text):
    text = text.strip()
    return float(text) if NUMBER.fullmatch(text) else None


def show(value):
    # Two decimals, or three significant digits for small values; never the locale's comma.
    if value != 0 and abs(value) < 0.1:
        return "%.3g" % value
    return "%.2f" % value


class Producer:
    def __init__(self, name):
        self.name = name
        self.status = None
        self.errors = []
        self.items = set()


def parse(lines):
    rows, producers = [], {}
    current = None
    for raw in lines:
        line = COLOUR.sub("", raw.rstrip("\n"))
        end = END.match(line)
        if end:
            producers.setdefault(end.group(1), Producer(end.group(1))).status = int(end.group(2))
            current = None
            continue
        start = START.match(line)
        if start:
            current = producers.setdefault(start.group(1), Producer(start.group(1)))
            continue
        name = current.name if current else "?"
        error = BENCHMARK_ERROR.search(line)
        if error and current:
            current.errors.append(error.group(1))
        fields = [f.strip() for f in line.split("|")]
        if fields[0] == "GOAL" and len(fields) == 7:
            item, what, goal = fields[1], fields[2], fields[3]
            values = [number(v) for v in fields[4:7]]
            g = GOAL.fullmatch(goal)
            bound = number(g.group(2)) if g else None
            row = {"item": item, "what": what, "goal": goal, "values": values, "by": name}
            if bound is None or None in values:
                row["verdict"] = "not measured: numbers not plain decimals with a point (" + " / ".join(fields[3:7]) + ")"
            else:
                median = values[1]
                met = median <= bound if g.group(1) == "<=" else median >= bound
                row["verdict"] = "met" if met else "not met"
            rows.append(row)
            if current:
                current.items.add(item)
        elif fields[0] in ("GOAL", "NOT MEASURED"):
            if fields[0] == "NOT MEASURED" and len(fields) == 4:
                item, what, reason = fields[1], fields[2], fields[3]
            else:
                item, what, reason = "?", line, "a goal line that does not follow the form"
            rows.append({"item": item, "what": what, "goal": "", "values": [None] * 3, "by": name,
                         "verdict": "not measured: " + reason})
            if current:
                current.items.add(item)
    return rows, producers


def why_not(producer):
    if producer is None:
        return "not run"
    if producer.status is None:
        return "did not finish"
    reasons = []
    if producer.status != 0:
        reasons.append("failed, exit status %d" % producer.status)
    reasons += producer.errors[:2]
    return "; ".join(reasons) if reasons else "printed no goal line"


def missing_rows(rows, producers, expected):
    extra = []
    for bench, item, what in expected:
        p = producers.get(bench)
        if p is None or item not in p.items:
            extra.append({"item": item, "what": what, "goal": "", "values": [None] * 3, "by": bench,
                          "verdict": "not measured: %s %s" % (bench, why_not(p))})
    # A benchmark that failed without being expected to report a goal still counts.
    listed = {bench for bench, _, _ in expected}
    for p in producers.values():
        if p.name not in listed and (p.status != 0 or p.errors):
            extra.append({"item": "-", "what": p.name, "goal": "", "values": [None] * 3, "by": p.name,
                          "verdict": "not measured: %s %s" % (p.name, why_not(p))})
    return extra


def item_key(row):
    return (0, int(row["item"])) if row["item"].isdigit() else (1, 0)


def table(rows):
    out = ["| item | measure | goal | min | median | max | result |",
           "|---|---|---|---|---|---|---|"]
    for row in sorted(rows, key=item_key):  # stable: the order printed within an item
        values = ["-" if v is None else show(v) for v in row["values"]]
        cells = [row["item"], row["what"], row["goal"] or "-"] + values + [row["verdict"]]
        out.append("| " + " | ".join(c.replace("|", "/") for c in cells) + " |")
    return "\n".join(out)


def read_expected(path):
    expected = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                bench, item, what = [x.strip() for x in line.split("|", 2)]
                expected.append((bench, item, what))
    return expected


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: goal_table.py LOG [EXPECTED]\n")
        return 2
    with open(argv[1], encoding="utf-8", errors="replace") as f:
        rows, producers = parse(f)
    expected = read_expected(argv[2]) if len(argv) == 3 else []
    rows += missing_rows(rows, producers, expected)
    print(table(rows))
    unmeasured = sum(1 for r in rows if r["verdict"].startswith("not measured"))
    met = sum(1 for r in rows if r["verdict"] == "met")
    print("\n%d goals: %d met, %d not met, %d not measured" % (len(rows), met, len(rows) - met - unmeasured, unmeasured))
    return 1 if unmeasured else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
