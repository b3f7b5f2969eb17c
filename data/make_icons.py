#!/usr/bin/env python3
"""Draws the program's icon as PNG files for the desktop's icon theme.

The icon is the one the program draws for its windows (and tintara.svg beside this script): a
navy rounded square with a magenta and a blue nucleus. It is drawn here from its shapes, with
four by four samples per pixel, at every size asked for, with the standard library only.

    make_icons.py OUT_DIR SIZE...   writes OUT_DIR/SIZExSIZE/apps/tintara.png
"""

import os
import struct
import sys
import zlib

# The shapes on a 32 x 32 canvas: (kind, geometry, colour).
SHAPES = [
    ("rounded", (1, 1, 30, 30, 6), (0, 0, 128)),
    ("circle", (12, 13, 7), (200, 60, 120)),
    ("circle", (21, 20, 6), (80, 60, 200)),
]
SAMPLES = 4


def inside(kind, g, x, y):
    if kind == "circle":
        cx, cy, r = g
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    left, top, w, h, r = g
    if not (left <= x <= left + w and top <= y <= top + h):
        return False
    nx = min(max(x, left + r), left + w - r)
    ny = min(max(y, top + r), top + h - r)
    return (x - nx) ** 2 + (y - ny) ** 2 <= r * r


def draw(size):
    rows = []
    scale = 32.0 / size
    for py in range(size):
        row = bytearray([0])  # PNG filter type: none
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * scale
                    y = (py + (sy + 0.5) / SAMPLES) * scale
                    colour = None
                    for kind, g, c in SHAPES:
                        if inside(kind, g, x, y):
                            colour = c
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = acc[3]
            if n:
                row += bytes((int(acc[0] / n + 0.5), int(acc[1] / n + 0.5), int(acc[2] / n + 0.5),
                              int(255 * n / SAMPLES ** 2 + 0.5)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, size, pixels):
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(pixels, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".part", "wb") as f:
        f.write(png)
    os.replace(path + ".part", path)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: make_icons.py OUT_DIR SIZE...\n")
        return 2
    for size in map(int, argv[2:]):
        write_png(os.path.join(argv[1], "%dx%d" % (size, size), "apps", "tintara.png"), size, draw(size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
