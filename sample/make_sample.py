#!/usr/bin/env python3
"""Draws the sample picture: a synthetic stained section with blue and brown nuclei.

The picture imitates a bright-field slide stained with haematoxylin (blue nuclei) and a brown
chromogen (brown nuclei): nuclei of varied size, outline, shade and grainy texture, a few of them
touching, on a pale and slightly uneven background. Beside it the script writes the truth file,
one row per nucleus it placed (centre, radius, kind and shade), so that tests can compare the
program's counts with what is really there.

Only the standard library is used, and every random number comes from one seeded generator, so
the same script always draws the same picture.

    make_sample.py OUT_DIR        writes OUT_DIR/stained-nuclei.bmp and .truth.csv
"""

import math
import os
import random
import struct
import sys

WIDTH, HEIGHT = 640, 480
SEED = 20261213
PICTURE_NAME = "stained-nuclei.bmp"
TRUTH_NAME = "stained-nuclei.truth.csv"

BLUE_NUCLEI = 44
BROWN_NUCLEI = 30
TOUCHING_PAIRS = 7


def uniform(rng, lo, hi):
    return lo + (hi - lo) * rng.random()


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v + 0.5)


class ValueNoise:
    """Smooth noise: random values on a coarse lattice, interpolated with a smooth step."""

    def __init__(self, rng, width, height, cell):
        self.cell = cell
        self.cols = width // cell + 2
        rows = height // cell + 2
        self.values = [rng.random() * 2 - 1 for _ in range(self.cols * rows)]

    def at(self, x, y):
        gx, gy = x / self.cell, y / self.cell
        ix, iy = int(gx), int(gy)
        fx, fy = gx - ix, gy - iy
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        v = self.values
        c = self.cols
        top = v[iy * c + ix] * (1 - fx) + v[iy * c + ix + 1] * fx
        bottom = v[(iy + 1) * c + ix] * (1 - fx) + v[(iy + 1) * c + ix + 1] * fx
        return top * (1 - fy) + bottom * fy


def background(rng):
    """Pale, slightly pink stroma with uneven illumination, faint fibres and sensor grain."""
    coarse = ValueNoise(rng, WIDTH, HEIGHT, 96)
    fibres = ValueNoise(rng, WIDTH, HEIGHT, 14)
    pixels = bytearray(WIDTH * HEIGHT * 3)
    cx, cy = WIDTH / 2, HEIGHT / 2
    for y in range(HEIGHT):
        for x in range(WIDTH):
            d = ((x - cx) ** 2 + (y - cy) ** 2) / (cx * cx + cy * cy)
            light = 1.0 - 0.035 * d + 0.012 * coarse.at(x, y)
            stroma = max(0.0, fibres.at(x, y)) * 9
            grain = (rng.random() - 0.5) * 6
            i = (y * WIDTH + x) * 3
            pixels[i] = clamp((238 - stroma * 0.4) * light + grain)
            pixels[i + 1] = clamp((229 - stroma) * light + grain)
            pixels[i + 2] = clamp((228 - stroma * 0.7) * light + grain)
    return pixels


def place_nuclei(rng):
    """Centres, radii and kinds: mostly apart, a few pairs pressed against each other."""
    kinds = ["blue"] * BLUE_NUCLEI + ["brown"] * BROWN_NUCLEI
    rng.shuffle(kinds)
    nuclei = []

    def fits(x, y, r, spacing, ignore=None):
        if not (r + 6 <= x <= WIDTH - r - 6 and r + 6 <= y <= HEIGHT - r - 6):
            return False
        for k, n in enumerate(nuclei):
            if k == ignore:
                continue
            if math.hypot(n["x"] - x, n["y"] - y) < (n["r"] + r) * spacing:
                return False
        return True

    for kind in kinds:
        r = uniform(rng, 6.5, 11.5)
        for _ in range(2000):
            x, y = uniform(rng, 0, WIDTH), uniform(rng, 0, HEIGHT)
            if fits(x, y, r, 1.45):
                nuclei.append({"x": x, "y": y, "r": r, "kind": kind})
                break
    # Touching pairs: a partner leaning against a nucleus already placed, outlines just meeting.
    pairs = 0
    for k in range(len(nuclei)):
        if pairs == TOUCHING_PAIRS:
            break
        base = nuclei[k]
        r = uniform(rng, 6.5, 10.0)
        for _ in range(60):
            angle = uniform(rng, 0, 2 * math.pi)
            dist = (base["r"] + r) * uniform(rng, 0.92, 1.0)
            x, y = base["x"] + dist * math.cos(angle), base["y"] + dist * math.sin(angle)
            if fits(x, y, r, 1.25, ignore=k):
                kind = base["kind"] if rng.random() < 0.6 else ("blue" if base["kind"] == "brown" else "brown")
                nuclei.append({"x": x, "y": y, "r": r, "kind": kind, "touches": k + 1})
                pairs += 1
                break
    return nuclei


def nucleus_colour(rng, kind):
    """The nucleus' mean colour: haematoxylin blue or chromogen brown, light to dark."""
    shade = rng.random()
    if kind == "blue":
        base = (116 - 52 * shade, 116 - 48 * shade, 164 - 40 * shade)
    else:
        base = (168 - 70 * shade, 118 - 60 * shade, 76 - 40 * shade)
    return base, shade


def draw_nucleus(rng, pixels, n):
    base, shade = nucleus_colour(rng, n["kind"])
    n["shade"] = shade
    texture = ValueNoise(rng, 64, 64, 3)
    stretch = uniform(rng, 0.0, 0.22)
    tilt = uniform(rng, 0, math.pi)
    wobble = [(uniform(rng, 0.0, 0.06), k, uniform(rng, 0, 2 * math.pi)) for k in (2, 3, 5)]
    grains = [(uniform(rng, -0.7, 0.7), uniform(rng, -0.7, 0.7), uniform(rng, 0.8, 1.8)) for _ in range(6)]
    cx, cy, r = n["x"], n["y"], n["r"]
    reach = int(r * (1 + stretch) * 1.2) + 3
    ox, oy = rng.random() * 30, rng.random() * 30
    for y in range(int(cy) - reach, int(cy) + reach + 1):
        for x in range(int(cx) - reach, int(cx) + reach + 1):
            dx, dy = x - cx, y - cy
            # Rotate into the nucleus' own axes and undo its elongation.
            u = dx * math.cos(tilt) + dy * math.sin(tilt)
            v = -dx * math.sin(tilt) + dy * math.cos(tilt)
            u /= 1 + stretch
            v /= 1 - stretch * 0.5
            rho = math.hypot(u, v)
            theta = math.atan2(v, u)
            edge = r * (1 + sum(a * math.sin(k * theta + p) for a, k, p in wobble))
            cover = min(1.0, max(0.0, edge + 0.7 - rho))  # soft, about one pixel wide outline
            if cover <= 0:
                continue
            t = rho / edge
            darker = 1.0 - 0.10 * max(0.0, t - 0.75) / 0.25  # a thin darker membrane
            grain = 0.12 * texture.at(ox + u + r, oy + v + r)
            for gx, gy, gr in grains:
                if math.hypot(u / r - gx, v / r - gy) * r < gr:
                    grain -= 0.10
            f = darker * (1 + grain)
            i = (y * WIDTH + x) * 3
            for c in range(3):
                ink = base[c] * f + (rng.random() - 0.5) * 6
                pixels[i + c] = clamp(pixels[i + c] * (1 - cover) + ink * cover)


def write_bmp(path, pixels):
    row = (WIDTH * 3 + 3) & ~3
    data = bytearray()
    for y in range(HEIGHT - 1, -1, -1):
        line = bytearray()
        for x in range(WIDTH):
            i = (y * WIDTH + x) * 3
            line += bytes((pixels[i + 2], pixels[i + 1], pixels[i]))
        line += b"\0" * (row - WIDTH * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path + ".part", "wb") as f:
        f.write(header + info + data)
    os.replace(path + ".part", path)


def write_truth(path, nuclei):
    lines = ["id,x,y,radius,kind,shade,touches"]
    for k, n in enumerate(nuclei, 1):
        lines.append("%d,%.1f,%.1f,%.1f,%s,%.2f,%s" % (k, n["x"], n["y"], n["r"], n["kind"], n["shade"],
                                                     n.get("touches", "")))
    with open(path + ".part", "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(path + ".part", path)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_sample.py OUT_DIR\n")
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(SEED)
    pixels = background(rng)
    nuclei = place_nuclei(rng)
    for n in nuclei:
        draw_nucleus(rng, pixels, n)
    write_bmp(os.path.join(out, PICTURE_NAME), pixels)
    write_truth(os.path.join(out, TRUTH_NAME), nuclei)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
