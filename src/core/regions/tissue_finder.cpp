/*
 * Finds tissue on a picture in several steps. It turns each pixel into the sum of its channels'
 * optical densities from a lookup table and optionally box-smooths them. It then takes the given
 * threshold or finds one with Otsu's method, bounded by kLeastTissueDensity and kDensestGlass, and
 * marks the pixels at or above it. Small enclosed holes are filled first and small parts are
 * dropped after, so a filled hole counts toward its part's size. What remains is counted and
 * outlined with MaskPolygons.
 */
#include "core/regions/tissue_finder.h"

#include "core/regions/mask_outlines.h"
#include "core/stain/otsu_threshold.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tintara {

namespace {

// The densities averaged over the (2 r + 1)² square around each pixel (cut at the picture's edge),
// through running sums along the rows and then the columns.
std::vector<float> smoothed(const std::vector<float>& od, int width, int height, int r)
{
    // A radius of zero or less returns the densities unchanged.
    if (r <= 0)
        return od;
    const size_t w = static_cast<size_t>(width);
    std::vector<float> rows(od.size()), out(od.size());
    // One prefix-sum buffer, long enough for the longer side plus its leading zero, serves the
    // rows and then the columns.
    std::vector<double> sum(std::max(width, height) + 1);
    for (int y = 0; y < height; ++y) {
        const float* line = &od[static_cast<size_t>(y) * w];
        sum[0] = 0;
        for (int x = 0; x < width; ++x)
            sum[static_cast<size_t>(x) + 1] = sum[static_cast<size_t>(x)] + line[x];
        for (int x = 0; x < width; ++x) {
            // At the edge the window is cut and divided by the pixels actually in it. For example,
            // x = 0 with r = 2 gives a = 0 and b = 3, the mean of three values.
            const int a = std::max(x - r, 0), b = std::min(x + r + 1, width);
            rows[static_cast<size_t>(y) * w + static_cast<size_t>(x)] =
                static_cast<float>((sum[static_cast<size_t>(b)] - sum[static_cast<size_t>(a)]) / (b - a));
        }
    }
    for (int x = 0; x < width; ++x) {
        sum[0] = 0;
        for (int y = 0; y < height; ++y)
            sum[static_cast<size_t>(y) + 1] = sum[static_cast<size_t>(y)] + rows[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
        for (int y = 0; y < height; ++y) {
            const int a = std::max(y - r, 0), b = std::min(y + r + 1, height);
            out[static_cast<size_t>(y) * w + static_cast<size_t>(x)] =
                static_cast<float>((sum[static_cast<size_t>(b)] - sum[static_cast<size_t>(a)]) / (b - a));
        }
    }
    return out;
}

// The mean of the values below a threshold.
double meanBelow(const std::vector<float>& values, double threshold)
{
    double sum = 0;
    size_t n = 0;
    for (float v : values)
        if (v < threshold) {
            sum += v;
            ++n;
        }
    // With no value below the threshold the result is 0.
    return n ? sum / static_cast<double>(n) : 0;
}

} // namespace

TissueSettings TissueSettingsFor(int width, int height)
{
    TissueSettings s;
    // A 1000 x 800 picture gives 800000 / 2000 = 400 pixels. A 100 x 100 picture gives 5, which is
    // raised to 16.
    const double least = std::max(16.0, static_cast<double>(width) * static_cast<double>(height) / 2000);
    s.smallestTissue = least;
    s.largestHole = least;
    return s;
}

bool FindTissue(const PictureView& picture, const TissueSettings& settings, TissueFound& found, std::string& error)
{
    // The reset makes a failed call leave a region named "Tissue" with no polygons, a pixel count
    // of 0 and a threshold of 0.
    found = TissueFound{};
    found.region.name = "Tissue";
    found.region.className = "Tissue";
    if (picture.empty()) {
        error = "no tissue can be found on an empty picture";
        return false;
    }
    std::string why;
    if (!CheckWhite(settings.white, why)) {
        error = why;
        return false;
    }
    const int width = picture.width, height = picture.height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const OpticalDensityTable table(settings.white);
    std::vector<float> od(count);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = picture.row(y);
        float* out = &od[static_cast<size_t>(y) * static_cast<size_t>(width)];
        // Channel bytes are read as blue, green, red at the start of each pixel, with pixels
        // pixelStride bytes apart.
        for (int x = 0; x < width; ++x, p += picture.pixelStride)
            out[x] = table.blue(p[0]) + table.green(p[1]) + table.red(p[2]);
    }
    od = smoothed(od, width, height, settings.smoothing);

    double threshold = settings.threshold;
    // Written as a negation, so that 0, a negative threshold and NaN all fall to Otsu's method.
    if (!(threshold > 0)) {
        ThresholdHistogram histogram;
        for (float v : od)
            histogram.add(v);
        threshold = std::max(histogram.otsu(), kLeastTissueDensity);
        // The split is used unless the values below it average denser than kDensestGlass. In that
        // case kDensestGlass replaces it.
        if (meanBelow(od, threshold) > kDensestGlass)
            threshold = kDensestGlass;
    }
    found.threshold = threshold;

    std::vector<uint8_t> mask(count);
    for (size_t i = 0; i < count; ++i)
        mask[i] = od[i] >= threshold ? 1 : 0;
    // The densities are no longer needed once the mask is made, so their memory is released.
    od = {};
    std::vector<int32_t> labels;
    std::vector<size_t> sizes;
    std::vector<bool> edge;
    // Holes: parts of glass closed in by tissue, not reaching the picture's edge.
    LabelMaskParts(mask, width, height, false, labels, sizes, edge);
    for (size_t i = 0; i < count; ++i)
        if (labels[i] > 0) {
            const size_t part = static_cast<size_t>(labels[i] - 1);
            // A hole that reaches the edge is never filled, whatever its size.
            if (!edge[part] && static_cast<double>(sizes[part]) < settings.largestHole)
                mask[i] = 1;
        }
    // Specks.
    LabelMaskParts(mask, width, height, true, labels, sizes, edge);
    for (size_t i = 0; i < count; ++i)
        if (labels[i] > 0 && static_cast<double>(sizes[static_cast<size_t>(labels[i] - 1)]) < settings.smallestTissue)
            mask[i] = 0;
    labels = {};
    // The mask holds only 0 and 1, so its sum is the tissue's area in pixels.
    for (uint8_t m : mask)
        found.pixels += m;
    if (found.pixels == 0) {
        // The threshold is rounded to three decimals for the message, for example 0.18237 becomes
        // 0.182.
        error = "no tissue found: no part of the picture of " + std::to_string(static_cast<long long>(settings.smallestTissue)) +
                " pixels or more is as dense as " + CoordinateText(std::round(threshold * 1000) / 1000) + " (optical density)";
        return false;
    }
    found.region.polygons = MaskPolygons(mask, width, height);
    return true;
}

} // namespace tintara
