"""Stained pictures with known truth, for the accuracy benchmark of the stain measurement
(bench/stain_accuracy.py), and the scoring of a measurement against that truth.

A scene is laid out in micrometres (nuclei with their centres, shapes, hematoxylin and DAB
amounts and tiers) and rendered by Beer-Lambert at a pixel size:
    I_c = I0_c 10^(-sum_s C_s v_s,c) + noise, rounded and clamped to 0..255
with the amounts C_s of the unit stain vectors v_s, a mild optical blur and sensor noise, so the
same scene can be drawn at 0.25, 0.5 or 1 micrometre per pixel. Each condition changes one thing
of the clean scene: dense clusters of touching nuclei, the pixel size, blur and JPEG, a vignette
on off-white glass, stain vectors rotated away from the preset, DAB rings around negative nuclei,
elongated nuclei, eosin stroma without nuclei, blank glass.

Every scene comes from its seed alone (numpy's PCG64), so a run draws the same pictures each time;
nothing is kept on disk between runs.
"""
import io
import math

import numpy as np
from scipy import ndimage as ndi
from scipy.optimize import linear_sum_assignment

HEMATOXYLIN = np.array([0.65, 0.70, 0.29])
DAB = np.array([0.27, 0.57, 0.78])
EOSIN = np.array([0.092789, 0.954111, 0.283111])
THRESHOLDS = (0.2, 0.4, 0.6)
# The DAB of a nucleus of each tier: well inside its tier, so the truth does not hang on a rounding.
TIER_DAB = ((0.0, 0.10), (0.26, 0.34), (0.46, 0.54), (0.70, 0.95))
FIELD_UM = 200.0

CONDITIONS = [
    # name, what it changes, the pixel size, whether nuclei are drawn
    ("clean", "separate round-ish nuclei, 0.5 um/px"),
    ("dense", "clusters of 3-6 touching nuclei"),
    ("size 0.25", "the clean scene at 0.25 um/px"),
    ("size 1", "the clean scene at 1 um/px"),
    ("blur+jpeg", "Gaussian blur of 1 px and JPEG quality 70"),
    ("vignette", "glass 250,232,206 with a vignette, --white auto"),
    ("rotated", "stain vectors rotated 9-10 degrees, --stains estimate"),
    ("estimate", "preset vectors, --stains estimate"),
    ("rings", "DAB rings around the negative nuclei"),
    ("elongated", "nuclei of aspect 2-3.4"),
    ("stroma", "eosin stroma, no nuclei"),
    ("blank", "glass alone"),
]
EMPTY = ("stroma", "blank")


def unit(v):
    v = np.asarray(v, np.float64)
    return v / np.linalg.norm(v)


def rotated(v, degrees, rng):
    """v turned by `degrees` about a random axis at right angles to it."""
    v = unit(v)
    other = unit(rng.normal(size=3))
    axis = unit(np.cross(v, other))
    t = math.radians(degrees)
    # Rodrigues' rotation; the axis is at right angles to v. An optical density is never
    # negative, so a turn that would make a component negative is drawn again.
    w = v * math.cos(t) + np.cross(axis, v) * math.sin(t)
    return unit(w) if np.all(w >= 0) else rotated(v, degrees, rng)


def smooth_noise(shape, sigma_px, rng):
    """Noise of mean 0 and standard deviation 1, correlated over sigma_px pixels."""
    n = ndi.gaussian_filter(rng.normal(size=shape), max(sigma_px, 0.5))
    s = n.std()
    return n / s if s > 0 else n


class Nucleus:
    def __init__(self, x, y, a, b, angle, h, dab):
        self.x, self.y, self.a, self.b, self.angle = x, y, a, b, angle
        self.h, self.dab = h, dab
        self.tier = sum(1 for t in THRESHOLDS if dab >= t)

    def reach(self, px, py, grow=0.0):
        """Below 1 inside the ellipse grown by `grow` on each semi-axis (micrometres)."""
        dx, dy = px - self.x, py - self.y
        c, s = math.cos(self.angle), math.sin(self.angle)
        u = dx * c + dy * s
        v = -dx * s + dy * c
        return (u / (self.a + grow)) ** 2 + (v / (self.b + grow)) ** 2


def tier_dab(tier, rng):
    low, high = TIER_DAB[tier]
    return rng.uniform(low, high)


def new_nucleus(rng, x, y, elongated=False):
    if elongated:
        d = rng.uniform(6.0, 10.0)        # the diameter of the circle of the same area
        aspect = rng.uniform(2.0, 3.4)
    else:
        d = rng.uniform(5.0, 12.0)
        aspect = rng.uniform(1.0, 1.4)
    a = d / 2 * math.sqrt(aspect)
    b = d / 2 / math.sqrt(aspect)
    tier = int(rng.integers(0, 4))
    h = rng.uniform(0.30, 0.55) * (0.75 if tier == 3 else 1.0)
    return Nucleus(x, y, a, b, rng.uniform(0, math.pi), h, tier_dab(tier, rng))


def apart(n, others, gap):
    return all(math.hypot(n.x - o.x, n.y - o.y) >= n.a + o.a + gap for o in others)


def lay_out(condition, rng):
    """The nuclei of a scene, in micrometres."""
    nuclei = []
    if condition in EMPTY:
        return nuclei
    margin = 8.0
    if condition == "dense":
        tries = 0
        while len(nuclei) < 90 and tries < 4000:
            tries += 1
            cluster = [new_nucleus(rng, rng.uniform(margin, FIELD_UM - margin), rng.uniform(margin, FIELD_UM - margin))]
            if not apart(cluster[0], nuclei, 4.0):
                continue
            want = int(rng.integers(3, 7))
            attempts = 0
            while len(cluster) < want and attempts < 200:
                attempts += 1
                host = cluster[int(rng.integers(0, len(cluster)))]
                n = new_nucleus(rng, 0, 0)
                theta = rng.uniform(0, 2 * math.pi)
                # Pressed against the host: their outlines touch, overlapping by at most an eighth.
                d = (radius_toward(host, theta) + radius_toward(n, theta + math.pi)) * rng.uniform(0.88, 1.0)
                n.x, n.y = host.x + d * math.cos(theta), host.y + d * math.sin(theta)
                if not (margin <= n.x <= FIELD_UM - margin and margin <= n.y <= FIELD_UM - margin):
                    continue
                if any(too_close(n, o) for o in cluster if o is not host) or not apart(n, nuclei, 4.0):
                    continue
                cluster.append(n)
            if len(cluster) >= 3:
                nuclei += cluster
        return nuclei
    elongated = condition == "elongated"
    tries = 0
    while len(nuclei) < 100 and tries < 20000:
        tries += 1
        n = new_nucleus(rng, rng.uniform(margin, FIELD_UM - margin), rng.uniform(margin, FIELD_UM - margin), elongated)
        if apart(n, nuclei, 3.0 if not elongated else 1.5):
            nuclei.append(n)
    return nuclei


def radius_toward(n, theta):
    t = theta - n.angle
    return 1 / math.sqrt(math.cos(t) ** 2 / n.a ** 2 + math.sin(t) ** 2 / n.b ** 2)


def too_close(n, o):
    d = math.hypot(n.x - o.x, n.y - o.y)
    theta = math.atan2(o.y - n.y, o.x - n.x)
    return d < 0.88 * (radius_toward(n, theta) + radius_toward(o, theta + math.pi))


def render(condition, seed, mpp):
    """(rgb, truth, white) of a condition drawn at mpp micrometres per pixel. truth lists the nuclei
    with x, y in pixels of the picture, their tier and DAB."""
    rng = np.random.default_rng(seed)
    nuclei = lay_out(condition, rng)
    side = int(round(FIELD_UM / mpp))
    shape = (side, side)
    h = np.zeros(shape)
    dab = np.zeros(shape)
    eosin = np.zeros(shape)
    vectors = [HEMATOXYLIN, DAB, EOSIN]
    if condition == "rotated":
        vectors = [rotated(HEMATOXYLIN, rng.uniform(9, 10), rng), rotated(DAB, rng.uniform(9, 10), rng), EOSIN]

    # Texture of chromatin and of the cytoplasm, correlated over about a micrometre.
    chromatin = smooth_noise(shape, 0.6 / mpp, rng)
    haze = smooth_noise(shape, 4.0 / mpp, rng)
    ys, xs = np.mgrid[0:side, 0:side]
    cx = (xs + 0.5) * mpp
    cy = (ys + 0.5) * mpp
    # Faint counterstain in the cytoplasm and stroma around the nuclei.
    if condition not in ("blank", "stroma"):
        h += np.clip(0.04 + 0.015 * haze, 0, None)
    best = np.full(shape, np.inf)
    for n in nuclei:
        r = n.a + 2
        x0, x1 = max(int((n.x - r) / mpp), 0), min(int((n.x + r) / mpp) + 2, side)
        y0, y1 = max(int((n.y - r) / mpp), 0), min(int((n.y + r) / mpp) + 2, side)
        px, py = cx[y0:y1, x0:x1], cy[y0:y1, x0:x1]
        reach = n.reach(px, py)
        # Coverage of each pixel, from the distance to the outline in pixels (about half a pixel
        # of edge either side).
        edge = (np.sqrt(reach) - 1) * np.minimum(n.a, n.b) / mpp
        cover = np.clip(0.5 - edge, 0, 1)
        own = (reach < best[y0:y1, x0:x1]) & (cover > 0)
        tex = 1 + 0.15 * chromatin[y0:y1, x0:x1]
        hh, dd = h[y0:y1, x0:x1], dab[y0:y1, x0:x1]
        hh[own] = np.maximum(hh[own], n.h * tex[own] * cover[own] + hh[own] * (1 - cover[own]))
        dd[own] = np.maximum(dd[own], n.dab * tex[own] * cover[own])
        best[y0:y1, x0:x1] = np.where(own, np.minimum(reach, best[y0:y1, x0:x1]), best[y0:y1, x0:x1])
        if condition == "rings" and n.tier == 0:
            # Membrane DAB: a ring a micrometre wide, half a micrometre off the nucleus.
            ring = (n.reach(px, py, 0.5) > 1) & (n.reach(px, py, 1.5) <= 1)
            dd[ring] = np.maximum(dd[ring], rng.uniform(0.45, 0.65))
    if condition == "stroma":
        # Fibres of eosin: a field of strands, with a trace of hematoxylin.
        fibres = np.abs(smooth_noise(shape, 2.5 / mpp, rng)) < 0.6
        eosin = np.where(fibres, 0.35, 0.12) * (1 + 0.25 * smooth_noise(shape, 1.0 / mpp, rng))
        eosin = np.clip(eosin, 0, None)
        h += 0.03
    # The optics: a blur of 0.3 micrometres.
    blur = 0.3 / mpp
    h, dab, eosin = (ndi.gaussian_filter(p, blur) for p in (h, dab, eosin))

    od = h[..., None] * unit(vectors[0]) + dab[..., None] * unit(vectors[1]) + eosin[..., None] * unit(vectors[2])
    white = np.array([250.0, 250.0, 248.0])
    if condition == "vignette":
        white = np.array([250.0, 232.0, 206.0])
    light = white * np.ones(shape + (3,))
    if condition == "vignette":
        rr = np.hypot(xs - side / 2, ys - side / 2) / (side / 2 * math.sqrt(2))
        light *= (1 - 0.12 * rr ** 2)[..., None]
    rgb = light * np.power(10.0, -od) + rng.normal(0, 2.0, shape + (3,))
    if condition == "blur+jpeg":
        rgb = ndi.gaussian_filter(rgb, (1.0, 1.0, 0))
    rgb = np.clip(np.rint(rgb), 0, 255).astype(np.uint8)
    if condition == "blur+jpeg":
        from PIL import Image
        buffer = io.BytesIO()
        Image.fromarray(rgb).save(buffer, "JPEG", quality=70)
        rgb = np.asarray(Image.open(io.BytesIO(buffer.getvalue())).convert("RGB"))
    truth = [{"x": n.x / mpp - 0.5, "y": n.y / mpp - 0.5, "tier": n.tier, "dab": n.dab} for n in nuclei]
    return rgb, truth, white


def scores(tiers):
    n = len(tiers)
    if n == 0:
        return 0.0, 0.0
    positive = 100.0 * sum(1 for t in tiers if t > 0) / n
    h_score = 100.0 * sum(tiers) / n
    return positive, h_score


def score(truth, found, radius):
    """Hungarian matching of found nuclei (dicts with x, y, tier) to the truth within radius pixels:
    recall, precision and tier accuracy in percent, positive share and H-score errors (found less
    true), false nuclei (found, unmatched)."""
    result = {"true": len(truth), "found": len(found)}
    matched = []
    if truth and found:
        t = np.array([[n["x"], n["y"]] for n in truth])
        f = np.array([[n["x"], n["y"]] for n in found])
        d = np.hypot(t[:, None, 0] - f[None, :, 0], t[:, None, 1] - f[None, :, 1])
        big = 1e6
        cost = np.where(d <= radius, d, big)
        rows, cols = linear_sum_assignment(cost)
        matched = [(r, c) for r, c in zip(rows, cols) if d[r, c] <= radius]
    m = len(matched)
    result["recall"] = 100.0 * m / len(truth) if truth else 100.0
    result["precision"] = 100.0 * m / len(found) if found else 100.0
    result["tiers"] = 100.0 * sum(1 for r, c in matched if truth[r]["tier"] == found[c]["tier"]) / m if m else 100.0
    true_pos, true_h = scores([n["tier"] for n in truth])
    pos, h = scores([n["tier"] for n in found])
    result["positive_error"] = pos - true_pos
    result["h_error"] = h - true_h
    result["false"] = len(found) - m
    return result
