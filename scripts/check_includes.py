#!/usr/bin/env python3
"""Checks that every quoted #include under src/ (and, with --tests, under tests/) points downward.

The rules come from src/layers.txt: the layers from lowest to highest and, inside each layer, its
areas from the lowest floor to the highest (areas written on one line share a floor). A file in
src/<layer>/<area>/ may include
  - files of its own folder,
  - files of an area on a lower floor of its own layer,
  - files of any area of a lower layer,
  - the public headers of a separate library (listed on its "separate" line).
A separate library (such as src/textcontrol) includes only its own files.

No include circle: a header and the source file of the same name count as one unit, and no unit
under src/ may reach itself through includes, inside one folder or across folders. A circle that
is still to be cut is named, unit by unit, on a "known-circle" line of layers.txt
(known-circle ui/colour/a ui/colour/b); a known circle that no longer exists is reported as a note.

Test mode: tests/<layer>/<area>/ may include what src/<layer>/<area>/ may, both in src/ and in the
mirrored test folders, plus tests/support/. Files in tests/support/ may include anything under src/
that is not private to a separate library, and tests/support/ itself. Other folders of tests/
(fixtures, for instance) are not looked at.

--table prints how many includes go from each folder to each folder and needs no rules, so it
works on any layout.

Exit status: 0 when nothing breaks the rules, 1 otherwise (2 for a bad rules file or usage).
"""

import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


class RulesError(Exception):
    pass


class Rules:
    """The parsed rules file."""

    def __init__(self):
        self.layers = []          # layer names, lowest first
        self.floors = {}          # (layer, area) -> floor number inside the layer
        self.separate = {}        # folder -> set of public header names
        self.known_circles = []   # sets of units (paths under src/ without suffix)

    @classmethod
    def parse(cls, text, origin="layers.txt"):
        rules = cls()
        layer = None
        for number, raw in enumerate(text.splitlines(), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "layer":
                if len(words) != 2:
                    raise RulesError(f"{origin}:{number}: 'layer' takes one name")
                layer = words[1]
                if layer in rules.layers:
                    raise RulesError(f"{origin}:{number}: layer {layer} given twice")
                rules.layers.append(layer)
                continue
            if words[0] == "known-circle":
                if len(words) < 3:
                    raise RulesError(f"{origin}:{number}: 'known-circle' takes two or more units")
                rules.known_circles.append(frozenset(words[1:]))
                continue
            if words[0] == "separate":
                if len(words) < 2:
                    raise RulesError(f"{origin}:{number}: 'separate' takes a folder name")
                rules.separate[words[1]] = set(words[2:])
                layer = None
                continue
            if layer is None:
                raise RulesError(f"{origin}:{number}: areas must follow a 'layer' line")
            floor = 1 + max([f for (l, _), f in rules.floors.items() if l == layer], default=-1)
            for area in words:
                if (layer, area) in rules.floors:
                    raise RulesError(f"{origin}:{number}: area {layer}/{area} given twice")
                rules.floors[(layer, area)] = floor
        if not rules.layers:
            raise RulesError(f"{origin}: no layers")
        return rules

    def place_of(self, folder):
        """(layer, area) of a folder relative to src/, None for a separate library's folder and
        for a folder the rules do not know."""
        parts = folder.split("/")
        if len(parts) >= 2 and (parts[0], parts[1]) in self.floors:
            return (parts[0], parts[1])
        return None

    def separate_of(self, folder):
        top = folder.split("/")[0]
        return top if top in self.separate else None

    def verdict(self, source, target, target_name):
        """Why source (layer, area) may not include target; None when it may.
        target is (layer, area); target_name the header's file name."""
        if source == target:
            return None
        source_layer = self.layers.index(source[0])
        target_layer = self.layers.index(target[0])
        if target_layer < source_layer:
            return None
        if target_layer > source_layer:
            return f"is in the higher layer {target[0]}"
        source_floor = self.floors[source]
        target_floor = self.floors[target]
        if target_floor < source_floor:
            return None
        if target_floor == source_floor:
            return f"is on the same floor as {source[0]}/{source[1]}"
        return f"is above {source[0]}/{source[1]} in the {source[0]} layer"



def source_files(top):
    found = []
    for folder, dirs, files in os.walk(top):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.join(folder, name))
    return found


def includes_of(path):
    with open(path, encoding="utf-8", errors="replace") as handle:
        for number, line in enumerate(handle, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


class Tree:
    """Resolves includes the way the build does: next to the including file first, then tests/
    (for test files), then src/."""

    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.src = os.path.join(self.root, "src")
        self.tests = os.path.join(self.root, "tests")

    def rel(self, path):
        return os.path.relpath(path, self.root).replace(os.sep, "/")

    def resolve(self, including, name):
        places = [os.path.dirname(including)]
        if self.rel(including).startswith("tests/"):
            places.append(self.tests)
        places.append(self.src)
        for place in places:
            candidate = os.path.normpath(os.path.join(place, name))
            if os.path.isfile(candidate):
                return candidate
        return None


def folder_of(rel_path):
    return rel_path.rsplit("/", 1)[0] if "/" in rel_path else ""


def describe(tree, target):
    """A target's folder for the table: relative to src/ for src files, 'tests/...' otherwise."""
    rel = tree.rel(target)
    if rel.startswith("src/"):
        return folder_of(rel[len("src/"):]) or "src"
    return folder_of(rel) or "."


def table(tree, with_tests, out):
    counts = defaultdict(lambda: defaultdict(int))
    unresolved = defaultdict(int)
    tops = [tree.src] + ([tree.tests] if with_tests else [])
    for top in tops:
        for path in source_files(top):
            if tree.rel(path).startswith("tests/fixtures/"):
                continue  # small fake trees of their own, not part of this one
            source = describe(tree, path)
            for _, name in includes_of(path):
                target = tree.resolve(path, name)
                if target is None:
                    unresolved[source] += 1
                    continue
                counts[source][describe(tree, target)] += 1
    for source in sorted(counts):
        row = counts[source]
        out.write(f"{source} ({sum(row.values())} include(s))\n")
        for target in sorted(row):
            mark = "  (own folder)" if target == source else ""
            out.write(f"    -> {target:<32} {row[target]:>4}{mark}\n")
    if unresolved:
        out.write("\nIncludes that resolve to no file (system or generated headers):\n")
        for source in sorted(unresolved):
            out.write(f"    {source:<36} {unresolved[source]:>4}\n")
    edges = sum(sum(row.values()) for row in counts.values())
    crossing = sum(n for s, row in counts.items() for t, n in row.items() if s != t)
    out.write(f"\n{len(counts)} folders, {edges} includes, {crossing} of them to another folder\n")


class Checker:
    def __init__(self, tree, rules):
        self.tree = tree
        self.rules = rules
        self.violations = []   # (relative path, line, text)

    def report(self, path, line, text):
        self.violations.append((self.tree.rel(path), line, text))

    def label(self, target):
        """'layer/area' or the folder, for the message."""
        rel = self.tree.rel(target)
        if rel.startswith("src/"):
            folder = folder_of(rel[4:])
            place = self.rules.place_of(folder)
            return f"{place[0]}/{place[1]}" if place else folder
        if rel.startswith("tests/"):
            return folder_of(rel)
        return rel

    def target_place(self, target):
        """('src'|'tests'|'support'|'separate'|'unknown'|'outside', place or name)."""
        rel = self.tree.rel(target)
        if rel.startswith("src/"):
            folder = folder_of(rel[4:])
            separate = self.rules.separate_of(folder)
            if separate:
                return ("separate", separate)
            place = self.rules.place_of(folder)
            return ("src", place) if place else ("unknown", folder)
        if rel.startswith("tests/"):
            folder = folder_of(rel[6:])
            if folder == "support" or folder.startswith("support/"):
                return ("support", None)
            place = self.rules.place_of(folder)
            return ("tests", place) if place else ("unknown", "tests/" + folder)
        return ("outside", rel)

    def check_file(self, path, source_place, in_tests):
        """source_place: (layer, area), ('separate', name) or ('support', None)."""
        for line, name in includes_of(path):
            target = self.tree.resolve(path, name)
            if target is None:
                continue  # a system or generated header
            kind, place = self.target_place(target)
            shown = f"{name} ({self.label(target)})"
            if source_place[0] == "separate":
                if kind == "separate" and place == source_place[1]:
                    continue
                self.report(path, line, f"includes {shown} which is outside the separate "
                                        f"library {source_place[1]}")
                continue
            if kind == "separate":
                if os.path.basename(target) in self.rules.separate[place] and \
                        os.path.dirname(target) == os.path.join(self.tree.src, place):
                    continue
                self.report(path, line, f"includes {shown} which is not a public header of {place}")
                continue
            if kind == "outside":
                self.report(path, line, f"includes {shown} which lies outside src/ and tests/")
                continue
            if kind == "unknown":
                self.report(path, line, f"includes {shown} which is in a folder layers.txt "
                                        f"does not name")
                continue
            if source_place[0] == "support":
                if kind == "tests":
                    self.report(path, line, f"includes {shown} which is a test folder; "
                                            f"tests/support serves every test")
                continue
            if kind == "support":
                if in_tests:
                    continue
                self.report(path, line, f"includes {shown} which is test support")
                continue
            if kind == "tests" and not in_tests:
                self.report(path, line, f"includes {shown} which is a test folder")
                continue
            why = self.rules.verdict(source_place, place, os.path.basename(target))
            if why:
                self.report(path, line, f"includes {shown} which {why}")

    def check_src(self):
        for path in source_files(self.tree.src):
            folder = folder_of(self.tree.rel(path)[4:])
            separate = self.rules.separate_of(folder)
            if separate:
                self.check_file(path, ("separate", separate), False)
                continue
            place = self.rules.place_of(folder)
            if place is None:
                self.report(path, 1, f"is in {folder or 'src'}, a folder layers.txt does not name")
                continue
            self.check_file(path, place, False)

    def check_tests(self):
        if not os.path.isdir(self.tree.tests):
            return
        for path in source_files(self.tree.tests):
            folder = folder_of(self.tree.rel(path)[6:])
            top = folder.split("/")[0]
            if top == "support":
                self.check_file(path, ("support", None), True)
                continue
            if top not in self.rules.layers:
                continue  # fixtures and the like mirror nothing
            place = self.rules.place_of(folder)
            if place is None:
                self.report(path, 1, f"is in tests/{folder}, which mirrors no folder layers.txt "
                                     f"names")
                continue
            self.check_file(path, place, True)


def unit_of(tree, path):
    """A file's unit: its path under src/ without the suffix (a header and its source file)."""
    return os.path.splitext(tree.rel(path)[len("src/"):])[0]


def circles(tree):
    """The include circles under src/: a list of (units in the circle, [(path, line, unit it
    includes)] for every include between two units of the circle)."""
    edges = defaultdict(list)   # unit -> [(path, line, target unit)]
    for path in source_files(tree.src):
        source = unit_of(tree, path)
        for line, name in includes_of(path):
            target = tree.resolve(path, name)
            if target is None or not tree.rel(target).startswith("src/"):
                continue
            unit = unit_of(tree, target)
            if unit != source:
                edges[source].append((path, line, unit))
    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted({e[2] for e in edges[start]})))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted({e[2] for e in edges[child]}))))
                    advanced = True
                    break
                if child in on_stack:
                    low[unit] = min(low[unit], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[unit])
            if low[unit] == index[unit]:
                members = set()
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.add(member)
                    if member == unit:
                        break
                if len(members) > 1:
                    inside = [(p, l, t) for m in sorted(members) for (p, l, t) in edges[m]
                              if t in members]
                    found.append((frozenset(members), inside))
    return found


def check_circles(tree, rules, checker):
    """Reports every include inside a circle that layers.txt does not name as known."""
    seen = []
    for members, inside in circles(tree):
        if any(members <= known for known in rules.known_circles):
            seen.append(members)
            continue
        names = " ".join(sorted(members))
        for path, line, target in inside:
            checker.report(path, line, f"includes {target} which is in an include circle of {names}")
    for known in rules.known_circles:
        if not any(members <= known for members in seen):
            print(f"note: the known circle {' '.join(sorted(known))} no longer exists; "
                  f"remove it from layers.txt", file=sys.stderr)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here),
                        help="the tree holding src/ and tests/ (default: this checkout)")
    parser.add_argument("--rules", help="the rules file (default: ROOT/src/layers.txt)")
    parser.add_argument("--tests", action="store_true",
                        help="check the tests/ tree too (with --table: count it too)")
    parser.add_argument("--table", action="store_true",
                        help="print the folder-to-folder include counts and stop")
    parser.add_argument("--expect-fail", metavar="PATH", action="append",
                        help="succeed only when there are violations, all of them are in the "
                             "given PATHs (relative to ROOT; repeatable) and each PATH has one; "
                             "proves the check catches a known fault")
    args = parser.parse_args(argv)

    tree = Tree(args.root)
    if not os.path.isdir(tree.src):
        print(f"{tree.src}: no such folder", file=sys.stderr)
        return 2
    if args.table:
        table(tree, args.tests, sys.stdout)
        return 0

    rules_path = args.rules or os.path.join(tree.src, "layers.txt")
    try:
        with open(rules_path, encoding="utf-8") as handle:
            rules = Rules.parse(handle.read(), rules_path)
    except (OSError, RulesError) as error:
        print(error, file=sys.stderr)
        return 2

    checker = Checker(tree, rules)
    checker.check_src()
    if args.tests:
        checker.check_tests()
    check_circles(tree, rules, checker)
    for path, line, text in checker.violations:
        print(f"{path}:{line}: {text}")

    if args.expect_fail:
        expected = [path.replace(os.sep, "/") for path in args.expect_fail]
        shown = ", ".join(expected)
        others = [v for v in checker.violations if v[0] not in expected]
        if not checker.violations:
            print(f"expected a violation in {shown}, found none", file=sys.stderr)
            return 1
        if others:
            print(f"violations outside {shown}: {len(others)}", file=sys.stderr)
            return 1
        for path in expected:
            if not any(v[0] == path for v in checker.violations):
                print(f"no violation names {path}", file=sys.stderr)
                return 1
        print(f"{len(checker.violations)} expected violation(s) in {shown}")
        return 0

    if checker.violations:
        print(f"{len(checker.violations)} include(s) break the rules of {os.path.relpath(rules_path)}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
