"""A second, independent way to find and score nuclei the way Tintara's stain measurement does,
written with scikit-image and SciPy, to check the program against on real pictures and to time it
against (bench/bench_stain_vs_skimage).

The steps and their settings are the program's defaults:
  optical density OD = max(0, -log10(max(I, 1) / I0)) with I0 = 255; amounts C = OD M^-1 for the
  H-DAB stains and their residual; hematoxylin less its opening by reconstruction (disk of radius
  15); Gaussian of sigma 1.5; Otsu's threshold; holes filled; markers at the peaks of the distance
  to the background, at least 4 pixels apart, one per plateau; watershed on the negated distance;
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


def markers_of(distance, objects, spacing=4):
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
    background = morphology.reconstruction(morphology.erosion(h, morphology.disk(15)), h, method="dilation")
    relief = filters.gaussian(h - background, sigma=1.5, mode="nearest", truncate=4.0, preserve_range=True)
    mask = ndi.binary_fill_holes(relief >= filters.threshold_otsu(relief))
    distance = ndi.distance_transform_edt(mask)
    objects, _ = ndi.label(mask)
    regions = segmentation.watershed(-distance, markers_of(distance, objects), mask=mask)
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
