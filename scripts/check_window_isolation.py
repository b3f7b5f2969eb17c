#!/usr/bin/env python3
"""Finds places where one window reaches into another instead of going through the session.

It scans C++ files (comments and string literals left out) for four kinds of fault:
  widget-write   a chain through another object that changes a widget:
                 other->someLabel->setText(...), other.box->setValue(...), other->view->update()
  handler-call   a call of another object's event handler: other->onRefresh(),
                 other->refresh_Click(), other->pictureMouseDown(...), other->keyPressEvent(...)
  faked-click    a programmatic click: button->click(), ->animateClick(), action->trigger()
  faked-event    a mouse, key or wheel event made in the code (QMouseEvent event(...),
                 new QKeyEvent(...)), or one sent with sendEvent/postEvent
  held-window    a call through a pointer held to another window that acts on it: a setter or
                 other change at the end of a chain of calls (main_->pictureBox()->setImage(...),
                 main_->setEnabled(false)), one of its procedures (main_->ReloadPicture(...)), or
                 a write to its member (main_->workingFile = ...). A held window is a name declared
                 as QPointer<SomethingWindow> or SomethingWindow* in the file or its header; reading
                 through it (main_->analysedPicture()) is no fault.
"Another object" is any object but this: a chain that starts with this-> is the window's own.

With --allowed FILE, the finds listed there (one a line: path, kind and the found text, separated
by tabs; lines starting with # are comments) are accepted; a find that is not listed fails, and
so does a listed find that is no longer there, so the list only shrinks. Without --allowed every
find fails.

With --fixture, the scanned files are test fixtures: each line that ends in a comment
"// fault: KIND" must be found as that kind, and nothing else may be found.

Exit status: 0 when nothing is found (or only the allowed finds, each still there), 1 otherwise,
2 for bad usage.
"""

import argparse
import os
import re
import sys
from collections import Counter

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")

# The start of a chain: an identifier or a call without arguments (window(), objMap()), not
# itself the member of something.
_HEAD = r"(?<![\w>.:])(?P<head>[A-Za-z_]\w*(?:\(\))?)"
# Members along the chain, none of them a call.
_MEMBERS = r"(?P<members>(?:\s*(?:->|\.)\s*[A-Za-z_]\w*\b(?!\s*\())+)"
_MUTATOR = (r"(?:set[A-Z]\w*|clear|update|repaint|show|hide|raise|lower|toggle|move|resize"
            r"|add[A-Z]\w*|insert\w*|remove\w*|take\w*|append\w*|scroll\w*|select\w*|refresh\w*"
            r"|redraw\w*|click(?=\s*\(\s*\))|animateClick|trigger(?=\s*\(\s*\)))")
_HANDLER = (r"(?:on[A-Z]\w*|\w*_(?:Click|DblClick|Change|Scroll|Validate|KeyDown|KeyUp|KeyPress"
            r"|MouseDown|MouseUp|MouseMove)|\w*(?:Mouse|Key)(?:Down|Up|Move|Press|Release)\w*"
            r"|(?:mouse|key|wheel)\w*Event|\w*[cC]licked?)")

WIDGET_WRITE = re.compile(_HEAD + _MEMBERS + r"\s*->\s*(?P<call>" + _MUTATOR + r")\s*\(")
HANDLER_CALL = re.compile(_HEAD + r"(?P<members>(?:\s*(?:->|\.)\s*[A-Za-z_]\w*\b(?!\s*\())*)"
                          r"\s*(?:->|\.)\s*(?P<call>" + _HANDLER + r")\s*\(")
FAKED_CLICK = re.compile(r"(?:->|\.)\s*(?P<call>click\s*\(\s*\)|animateClick\s*\(|trigger\s*\(\s*\))")
FAKED_EVENT = re.compile(r"\b(?:new\s+)?Q(?:Mouse|Key|Wheel|Hover|ContextMenu)Event\b\s*(?:[A-Za-z_]\w*\s*)?[({]"
                         r"|\b(?:sendEvent|postEvent)\s*\(")

# A pointer held to a window: QPointer<MainWindow> main_; DetectionWindow* detection = ...
# Qt's own window classes (QWindow, QMainWindow) are no window of the program.
HELD_DECLARATION = re.compile(r"\bQPointer\s*<\s*(?!Q[A-Z])\w*Window\s*>\s*&?\s*(?P<name>[A-Za-z_]\w*)\s*[;={,)]"
                              r"|\b(?!Q[A-Z])\w*Window\s*\*\s*(?:const\s+)?(?P<raw>[A-Za-z_]\w*)\s*[;={,)]")
# What the held window is made to do: a change at the end of a chain of members and calls
# without arguments, one of its capitalised procedures, or a write to a member.
_HELD_ACT = (r"\s*->\s*(?P<chain>(?:[A-Za-z_]\w*\s*(?:\(\s*\))?\s*(?:->|\.)\s*)*)"
             r"(?:(?P<call>" + _MUTATOR + r"|[A-Z]\w*)\s*\(|(?P<member>[A-Za-z_]\w*)\s*=(?!=))")


def held_windows(text):
    """The names a file declares as pointers to a window."""
    names = set()
    for match in HELD_DECLARATION.finditer(blank_literals(text)):
        names.add(match.group("name") or match.group("raw"))
    names.discard("this")
    return names


_LITERAL = re.compile(
    r'//[^\n]*'                                   # line comment
    r'|/\*.*?\*/'                                 # block comment
    r'|(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"'  # raw string
    r'|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"'          # string
    r"|(?<![\w'])(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+'",  # character (not a digit separator)
    re.S)


def blank_literals(text):
    """The text with comments and string and character literals blanked out (line breaks kept,
    so positions and line numbers stay)."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    return _LITERAL.sub(blank, text)


def squeeze(text):
    return re.sub(r"\s+", "", text)


def finds_in(text, held=frozenset()):
    """(line, kind, found text) for every fault in one file's text; held names the pointers to
    other windows (those the file declares are added)."""
    code = blank_literals(text)
    found = []
    taken = set()

    def add(match, kind):
        if match.start() in taken:
            return
        taken.add(match.start())
        line = code.count("\n", 0, match.start()) + 1
        found.append((line, kind, squeeze(match.group(0))))

    for match in WIDGET_WRITE.finditer(code):
        if match.group("head") != "this":
            add(match, "faked-click" if match.group("call") in ("click", "animateClick", "trigger")
                else "widget-write")
    for match in HANDLER_CALL.finditer(code):
        if match.group("head") != "this":
            add(match, "handler-call")
    for match in FAKED_CLICK.finditer(code):
        # Counted once: a chain through another object was already found above.
        start = code.rfind("\n", 0, match.start()) + 1
        if any(start <= t <= match.start() for t in taken):
            continue
        add(match, "faked-click")
    for match in FAKED_EVENT.finditer(code):
        add(match, "faked-event")
    names = set(held) | held_windows(text)
    if names:
        pattern = re.compile(r"(?<![\w>.:])(?P<head>" + "|".join(sorted(map(re.escape, names))) + r")\b"
                             + _HELD_ACT)
        for match in pattern.finditer(code):
            add(match, "held-window")
    return sorted(found)


def source_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for folder, dirs, files in os.walk(path):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(folder, name)


def read_allowed(path):
    allowed = Counter()
    with open(path, encoding="utf-8") as handle:
        for number, raw in enumerate(handle, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 3:
                raise ValueError(f"{path}:{number}: expected path, kind and text separated by tabs")
            allowed[tuple(parts)] += 1
    return allowed


FAULT_MARK = re.compile(r"//\s*fault:\s*([\w-]+)\s*$")


def check_fixture(files, root):
    """Compares the finds with the lines marked as faults; returns the exit status."""
    missed, unmarked, caught = [], [], 0
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        marked = {}
        for number, line in enumerate(text.splitlines(), 1):
            mark = FAULT_MARK.search(line)
            if mark:
                marked[number] = mark.group(1)
        found = {(line, kind): what for line, kind, what in finds_in(text)}
        for line, kind in sorted(marked.items()):
            if (line, kind) in found:
                caught += 1
            else:
                missed.append(f"{rel}:{line}: {kind} not found")
        for (line, kind), what in sorted(found.items()):
            if marked.get(line) != kind:
                unmarked.append(f"{rel}:{line}: {kind}: {what}: found but not marked as a fault")
    for message in missed + unmarked:
        print(message)
    if missed or unmarked:
        return 1
    print(f"all {caught} marked fault(s) found, nothing else")
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("paths", nargs="+", help="files or folders to scan")
    parser.add_argument("--root", default=".",
                        help="paths in the report and the allow list are relative to this folder")
    parser.add_argument("--allowed", help="the allow list of today's finds")
    parser.add_argument("--fixture", action="store_true",
                        help="check that exactly the lines marked as faults are found")
    args = parser.parse_args(argv)
    if args.fixture:
        return check_fixture(list(source_files(args.paths)), args.root)

    texts = {}
    for path in source_files(args.paths):
        with open(path, encoding="utf-8", errors="replace") as handle:
            texts[path] = handle.read()
    finds = []
    for path, text in texts.items():
        # A window held in a header is used in its source file.
        header = os.path.splitext(path)[0] + ".h"
        held = held_windows(texts[header]) if header != path and header in texts else set()
        rel = os.path.relpath(path, args.root).replace(os.sep, "/")
        finds += [(rel, line, kind, what) for line, kind, what in finds_in(text, held)]

    allowed = Counter()
    if args.allowed:
        try:
            allowed = read_allowed(args.allowed)
        except (OSError, ValueError) as error:
            print(error, file=sys.stderr)
            return 2

    remaining = Counter(allowed)
    new = []
    for rel, line, kind, what in finds:
        key = (rel, kind, what)
        if remaining[key] > 0:
            remaining[key] -= 1
        else:
            new.append((rel, line, kind, what))
    stale = sorted(remaining.elements())

    for rel, line, kind, what in new:
        print(f"{rel}:{line}: {kind}: {what}")
    for rel, kind, what in stale:
        print(f"{rel}: {kind}: {what}: listed as allowed but no longer found; "
              f"remove it from {args.allowed}")
    accepted = len(finds) - len(new)
    if new or stale:
        print(f"{len(new)} new find(s), {len(stale)} stale allow-list entr(y/ies), "
              f"{accepted} allowed", file=sys.stderr)
        return 1
    print(f"no window reaches into another ({accepted} allowed find(s))")
    return 0


if __name__ == "__main__":
    sys.exit(main())
