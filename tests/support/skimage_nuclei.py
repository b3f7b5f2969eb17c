"""A second, independent way to find and score nuclei the way Tintara's stain measurement does,
written with scikit-image and SciPy, to check the program against on real pictures and to time it
against (bench/bench_stain_vs_skimage).

The steps and their settings are the program's defaults for a picture without a pixel size:
  optical density OD = max(0, -log10(max(I, 1) / I0)) with I0 = 255; amounts C = OD M^-1 for the
  H-DAB stains and their residual; the nucleus channel: hematoxylin plus 0.15 of the DAB (cut at 0
  and opened by a 7 x 7 square), weighed down where the residual holds 15 to 20 % of a pixel's
  amounts and nothing beyond; the channel less its opening by reconstruction (disk of radius 15,
  glass beyond the edge); Gaussian of sigma 1.5; Otsu's threshold, at least 0.04; holes filled;
  markers at the peaks of the distance to the background, at least 2 pixels apart, one per
  plateau; watershed on the negated distance; touching regions joined where the ridge of the
  distance between them stands at 0.8 of the lower peak or more (or at most a pixel below it) and
  they are stained alike;
  objects of 25 to 1000 pixels with mean hematoxylin of at least 0.05; the mean DAB of each nucleus
  in tiers at 0.2, 0.4 and 0.6.

scikit-image's own colour deconvolution (rgb2hed, separate_stains) divides the optical density by
6 (it takes natural logarithms over ln(1e-6)) and cuts the amounts at 0; the amounts here are the
optical densities themselves, signed, and check_deconvolution shows the two agree up to that.
"""
import numpy as np
from scipy import ndimage as ndi
from skimage import color, filters, measure, morphology, segmentation

HEMATOXYLIN = np.array([0.65, 0.70, 0.29])
DAB = np.array([0.27, 0.57, 0.78])
THRESHOLDS = (0.2, 0.4, 0.6)


def stain_matrix():
    h = HEMATOXYLIN / np.linalg.norm(HEMATOXYLIN)
    d = DAB / np.linalg.norm(DAB)
    r = np.cross(h, d)
    return np.array([h, d, r / np.linalg.norm(r)])


def amounts(rgb, white=(255.0, 255.0, 255.0)):
    """The amounts of hematoxylin, DAB and the residual at every pixel, shape (rows, columns, 3)."""
    od = np.maximum(0.0, -np.log10(np.maximum(rgb.astype(np.float64), 1.0) / np.asarray(white, np.float64)))
    return od @ np.linalg.inv(stain_matrix())


def check_deconvolution(rgb, c):
    """scikit-image's separate_stains with the same matrix gives OD / 6, cut at 0."""
    theirs = color.separate_stains(rgb, np.linalg.inv(stain_matrix())) * 6.0
    nonnegative = np.all(c >= 0, axis=-1) & np.all(rgb >= 1, axis=-1)
    return float(np.max(np.abs(theirs[nonnegative] - c[nonnegative]))) if nonnegative.any() else 0.0


def nucleus_channel(c, reach=3):
    """Hematoxylin plus 0.15 of the opened DAB, weighed by how well the colours fit the set."""
    h, d, r = c[..., 0], c[..., 1], c[..., 2]
    size = 2 * reach + 1
    opened = ndi.grey_dilation(ndi.grey_erosion(np.maximum(d, 0), size=(size, size), mode="nearest"),
                               size=(size, size), mode="nearest")
    value = h + 0.15 * opened
    total = np.abs(h) + np.abs(d) + np.abs(r)
    residual = np.abs(r)
    with np.errstate(divide="ignore", invalid="ignore"):
        weight = np.where(residual > 0.15 * total, 1 - (residual - 0.15 * total) / (0.05 * total), 1.0)
    return value * np.clip(weight, 0, None)


def join_pieces(regions, distance, channel, marker, max_area=1000):
    """Touching regions joined, best first, where the ridge between them stands at 0.8 of the lower
    peak or more (or a pixel below it at most), their mean channel is within 15 % and their DAB share
    within 0.06."""
    count = int(regions.max())
    if count < 2:
        return regions
    index = np.arange(count + 1)
    area = ndi.sum(np.ones(regions.shape), regions, index).astype(float)
    chan = ndi.sum(channel, regions, index)
    mark = ndi.sum(np.maximum(marker, 0), regions, index)
    peak = ndi.maximum(distance, regions, index)
    flat = np.arange(regions.size).reshape(regions.shape)
    first = ndi.minimum(flat, regions, index)
    ridges = {}
    for a, b, da, db in ((regions[:, :-1], regions[:, 1:], distance[:, :-1], distance[:, 1:]),
                         (regions[:-1, :], regions[1:, :], distance[:-1, :], distance[1:, :])):
        m = (a != b) & (a > 0) & (b > 0)
        for x, y, u, v in zip(a[m], b[m], da[m], db[m]):
            k = (min(x, y), max(x, y))
            ridges[k] = max(ridges.get(k, 0.0), min(u, v))
    parent = list(range(count + 1))

    def find(x):
        while parent[x] != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    def alike(a, b):
        ca, cb = chan[a] / area[a], chan[b] / area[b]
        if abs(ca - cb) > 0.15 * max(ca, cb):
            return False
        ma, mb = mark[a] / area[a], mark[b] / area[b]
        sa = ma / (ca + ma) if ca + ma > 0 else 0
        sb = mb / (cb + mb) if cb + mb > 0 else 0
        return abs(sa - sb) <= 0.06

    while True:
        between = {}
        for (a, b), ridge in ridges.items():
            a, b = find(a), find(b)
            if a != b:
                k = (min(a, b), max(a, b))
                between[k] = max(between.get(k, 0.0), ridge)
        joins = []
        for (a, b), ridge in between.items():
            lower = min(peak[a], peak[b])
            no_neck = ridge >= 0.8 * lower or lower - ridge <= 1.0
            if lower <= 0 or not no_neck or area[a] + area[b] > max_area or not alike(a, b):
                continue
            joins.append((-np.float32(ridge) / np.float32(lower), min(first[a], first[b]), max(first[a], first[b]), a, b))
        if not joins:
            break
        joins.sort()
        used = set()
        for _, _, _, a, b in joins:
            if a in used or b in used:
                continue
            used |= {a, b}
            area[a] += area[b]
            chan[a] += chan[b]
            mark[a] += mark[b]
            peak[a] = max(peak[a], peak[b])
            first[a] = min(first[a], first[b])
            parent[b] = a
    lut = np.array([find(x) for x in range(count + 1)])
    return lut[regions]


def markers_of(distance, objects, spacing=2):
    """Peaks of the distance at least `spacing` apart (larger axis distance), one per plateau."""
    markers = np.zeros(distance.shape, np.int32)
    taken = np.zeros(distance.shape, np.int32)
    candidates = np.zeros(distance.shape, bool)
    for k, box in enumerate(ndi.find_objects(objects), start=1):
        if box is None:
            continue
        rows = slice(max(box[0].start - spacing, 0), box[0].stop + spacing)
        cols = slice(max(box[1].start - spacing, 0), box[1].stop + spacing)
        own = objects[rows, cols] == k
        local = np.where(own, distance[rows, cols], -1.0)
        highest = ndi.maximum_filter(local, size=2 * spacing + 1, mode="constant", cval=-1.0)
        candidates[rows, cols] |= own & (local == highest) & (local > 0)
    plateaus, count = ndi.label(candidates, structure=np.ones((3, 3)))
    if count == 0:
        return markers
    heights = ndi.maximum(distance, plateaus, np.arange(1, count + 1))
    firsts = ndi.minimum(np.arange(distance.size).reshape(distance.shape), plateaus, np.arange(1, count + 1))
    order = sorted(range(count), key=lambda i: (-heights[i], firsts[i]))
    pixels = ndi.find_objects(plateaus)
    number = 0
    for i in order:
        box = pixels[i]
        ys, xs = np.nonzero(plateaus[box] == i + 1)
        ys = ys + box[0].start
        xs = xs + box[1].start
        obj = objects[ys[0], xs[0]]
        close = False
        for y, x in zip(ys, xs):
            near = taken[max(y - spacing + 1, 0):y + spacing, max(x - spacing + 1, 0):x + spacing]
            if np.any(near == obj):
                close = True
                break
        if close:
            continue
        number += 1
        taken[ys, xs] = obj
        markers[ys, xs] = number
    return markers


def nuclei(rgb):
    """Nucleus labels and the amounts, for a picture of shape (rows, columns, 3) in bytes."""
    c = amounts(rgb)
    h = c[..., 0]
    n = nucleus_channel(c)
    eroded = ndi.grey_erosion(n, footprint=morphology.disk(15), mode="constant", cval=0.0)
    background = morphology.reconstruction(eroded, n, method="dilation")
    relief = filters.gaussian(n - background, sigma=1.5, mode="nearest", truncate=4.0, preserve_range=True)
    mask = ndi.binary_fill_holes(relief >= max(filters.threshold_otsu(relief), 0.04))
    distance = ndi.distance_transform_edt(mask)
    objects, _ = ndi.label(mask)
    regions = segmentation.watershed(-distance, markers_of(distance, objects), mask=mask)
    regions = join_pieces(regions, distance, n, c[..., 1])
    keep = np.zeros(regions.max() + 1, bool)
    for p in measure.regionprops(regions, intensity_image=h):
        keep[p.label] = 25 <= p.area <= 1000 and p.mean_intensity >= 0.05
    labels = np.where(keep[regions], regions, 0)
    labels, _, _ = segmentation.relabel_sequential(labels)
    return labels, c


def measure_nuclei(rgb):
    """Centres (x, y), mean DAB over the nucleus and over its cell (the nucleus grown by 5 pixels),
    and tier of every nucleus, and the scores."""
    labels, c = nuclei(rgb)
    cells = segmentation.expand_labels(labels, distance=5)
    count = int(labels.max())
    index = np.arange(1, count + 1)
    centres = ndi.center_of_mass(np.ones(labels.shape), labels, index)
    dab = np.asarray(ndi.mean(c[..., 1], labels, index)) if count else np.zeros(0)
    cell_dab = np.asarray(ndi.mean(c[..., 1], cells, index)) if count else np.zeros(0)
    tiers = np.digitize(dab, THRESHOLDS) if count else np.zeros(0, int)
    rows = [{"x": float(cx), "y": float(cy), "dab": float(v), "cell_dab": float(cv), "tier": int(t)}
            for (cy, cx), v, cv, t in zip(centres, dab, cell_dab, tiers)]
    return rows, scores([r["tier"] for r in rows])


def scores(tiers):
    n = len(tiers)
    counts = [sum(1 for t in tiers if t == k) for k in range(4)]
    if n == 0:
        return {"nuclei": 0, "tiers": counts, "positive": 0.0, "h_score": 0.0}
    return {"nuclei": n, "tiers": counts,
            "positive": 100.0 * (counts[1] + counts[2] + counts[3]) / n,
            "h_score": 100.0 * (counts[1] + 2 * counts[2] + 3 * counts[3]) / n}
