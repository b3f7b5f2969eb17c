#!/usr/bin/env python3
"""What the desktop and a lab's IT read about the program, checked from the source files:
- every format the program opens (pictures and whole slides, by their real content and usual
  name) is a type the shared MIME database gives with the project's own definitions added, and
  the menu entry and the AppStream file both offer the program for it; a file of another program
  that shares an extension (a game engine's .scn scene) is not taken;
- the licence is named the same in LICENSE, CITATION.cff, the AppStream file and the Debian
  copyright file, and CITATION.cff and the Debian changelog name the project's version.

Fails (never skips) when gio or update-mime-database is missing: libglib2.0-bin and
shared-mime-info are in scripts/packages.txt."""
import argparse
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import yaml

TIFF = b"II*\0\x08\0\0\0" + b"\0" * 8
# (file name, content, the type it must be)
FORMATS = [
    ("a.bmp", b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) + b"\0" * 44, "image/bmp"),
    ("a.jpg", b"\xff\xd8\xff\xe0\0\x10JFIF\0" + b"\0" * 16, "image/jpeg"),
    ("a.gif", b"GIF89a" + b"\0" * 16, "image/gif"),
    ("a.ico", b"\0\0\1\0\1\0" + b"\0" * 16, "image/vnd.microsoft.icon"),
    ("a.wmf", b"\xd7\xcd\xc6\x9a" + b"\0" * 18, "image/wmf"),
    ("a.png", b"\x89PNG\r\n\x1a\n" + b"\0" * 16, "image/png"),
    ("a.tif", TIFF, "image/tiff"),
    ("a.tiff", b"MM\0*\0\0\0\x08" + b"\0" * 8, "image/tiff"),
    ("scan.svs", TIFF, "image/x-aperio-svs"),
    ("scan.ndpi", TIFF, "image/x-hamamatsu-ndpi"),
    ("scan.mrxs", b"\0" * 16, "image/x-mirax"),
    ("scan.scn", TIFF, "image/x-leica-scn"),
]
NOT_OURS = [("level.scn", b"RSCC" + b"\0" * 12)]


class Failure(Exception):
    pass


def desktop_types(data):
    entry = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    entry.optionxform = str
    entry.read(os.path.join(data, "tintara.desktop"), encoding="utf-8")
    return {t for t in entry["Desktop Entry"]["MimeType"].split(";") if t}


def metainfo(data):
    return ET.parse(os.path.join(data, "org.tintara.Tintara.metainfo.xml")).getroot()


def types_of(data, folder):
    """The type gio gives each file, with only the shared database and the project's types known."""
    share = os.path.join(folder, "share")
    packages = os.path.join(share, "mime", "packages")
    os.makedirs(packages)
    shutil.copy("/usr/share/mime/packages/freedesktop.org.xml", packages)
    shutil.copy(os.path.join(data, "tintara.mime.xml"), os.path.join(packages, "tintara.xml"))
    made = subprocess.run(["update-mime-database", os.path.join(share, "mime")], capture_output=True, text=True)
    if made.returncode != 0:
        raise Failure(f"update-mime-database refused the types: {made.stderr}")
    files = os.path.join(folder, "files")
    os.makedirs(files)
    env = dict(os.environ, XDG_DATA_DIRS=share, XDG_DATA_HOME=os.path.join(folder, "home"))
    found = {}
    for name, content, _ in FORMATS + [(n, c, None) for n, c in NOT_OURS]:
        path = os.path.join(files, name)
        with open(path, "wb") as f:
            f.write(content)
        said = subprocess.run(["gio", "info", "--attributes=standard::content-type", path], env=env,
                              capture_output=True, text=True)
        match = re.search(r"standard::content-type: (\S+)", said.stdout)
        found[name] = match.group(1) if match else f"(gio: {said.stderr.strip()})"
    return found


def every_format_opens_with_the_program(data, folder):
    offered = desktop_types(data)
    provided = {m.text for m in metainfo(data).iter("mediatype")}
    found = types_of(data, folder)
    problems = []
    for name, _, expected in FORMATS:
        if found[name] != expected:
            problems.append(f"{name} is {found[name]}, not {expected}")
        for where, types in (("tintara.desktop", offered), ("the metainfo file", provided)):
            if expected not in types:
                problems.append(f"{where} does not offer the program for {expected} ({name})")
    for name, _ in NOT_OURS:
        if found[name] in offered:
            problems.append(f"{name}, another program's file, is taken as {found[name]}")
    if problems:
        raise Failure("; ".join(problems))
    print(f"{len(FORMATS)} formats open with the program: {', '.join(sorted({e for _, _, e in FORMATS}))}")


def licence_and_version_agree(data, root, version):
    problems = []
    with open(os.path.join(root, "LICENSE")) as f:
        licence = f.read()
    if "GNU GENERAL PUBLIC LICENSE" not in licence or "Version 3, 29 June 2007" not in licence:
        problems.append("LICENSE is not the GNU GPL version 3")
    with open(os.path.join(root, "CITATION.cff")) as f:
        citation = yaml.safe_load(f)
    for key in ("cff-version", "message", "title", "authors", "version", "license"):
        if not citation.get(key):
            problems.append(f"CITATION.cff has no {key}")
    if str(citation.get("version")) != version:
        problems.append(f"CITATION.cff names version {citation.get('version')}, the project is {version}")
    if citation.get("license") != "GPL-3.0-or-later":
        problems.append(f"CITATION.cff names the licence {citation.get('license')}")
    project_licence = metainfo(data).findtext("project_license")
    if project_licence != "GPL-3.0-or-later":
        problems.append(f"the metainfo file's project_license is {project_licence}")
    with open(os.path.join(data, "debian", "copyright")) as f:
        copyright_text = f.read()
    if not re.search(r"^Files: \*\nCopyright: .+\nLicense: GPL-3\+$", copyright_text, re.M):
        problems.append("the Debian copyright file does not put every file under GPL-3+")
    if "/usr/share/common-licenses/GPL-3" not in copyright_text:
        problems.append("the Debian copyright file does not point to the licence's text")
    with open(os.path.join(data, "debian", "changelog")) as f:
        first = f.readline()
    if not first.startswith(f"tintara ({version}) "):
        problems.append(f"the changelog's latest entry is {first.strip()!r}, not version {version}")
    if problems:
        raise Failure("; ".join(problems))
    print(f"GPL-3.0-or-later and version {version} throughout")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    data = os.path.join(args.source, "data")
    for tool in ("gio", "update-mime-database"):
        if not shutil.which(tool):
            print(f"{tool} is not installed (libglib2.0-bin and shared-mime-info, in scripts/packages.txt)")
            return 1
    failed = 0
    for check in (lambda folder: every_format_opens_with_the_program(data, folder),
                  lambda folder: licence_and_version_agree(data, args.source, args.version)):
        with tempfile.TemporaryDirectory(prefix="tintara-metadata-") as folder:
            try:
                check(folder)
            except Failure as failure:
                print(f"FAILED: {failure}")
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
