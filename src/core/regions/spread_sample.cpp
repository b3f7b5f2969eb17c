/*
 * Puts each point into a cell of a 65536 x 65536 grid laid over the points' bounding square. It
 * then orders the points by the cell's Hilbert index, cuts that order into k runs of nearly equal
 * length and takes one point from each run. The place within each run comes from a splitMix
 * sequence started at the seed, so the result depends only on the points, k and the seed.
 */
#include "core/regions/spread_sample.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tintara {

namespace {

// The grid is 2^16 cells on a side, so a curve index never exceeds 2^32 - 1.
constexpr uint32_t kCells = 1u << 16;

uint64_t splitMix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

uint64_t HilbertIndex(uint32_t x, uint32_t y)
{
    uint64_t d = 0;
    // The loop reads one bit of x and one of y per level, starting with the highest (s = 32768).
    // Each level adds s² times the quadrant's number along the curve.
    for (uint32_t s = kCells / 2; s > 0; s /= 2) {
        const uint32_t rx = (x & s) ? 1 : 0;
        const uint32_t ry = (y & s) ? 1 : 0;
        // The quadrant numbers are: rx 0, ry 0 gives 0; rx 0, ry 1 gives 1; rx 1, ry 1 gives 2; rx
        // 1, ry 0 gives 3.
        d += static_cast<uint64_t>(s) * s * ((3 * rx) ^ ry);
        // Turn the quadrant so that the curve runs on through it.
        if (ry == 0) {
            if (rx == 1) {
                x = kCells - 1 - x;
                y = kCells - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

std::vector<size_t> SpreadSample(const std::vector<RegionPoint>& points, size_t k, uint64_t seed)
{
    const size_t n = points.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    // This test also catches an empty list: 0 >= 0 returns before points[0] is read.
    if (k >= n)
        return order;
    if (k == 0)
        return {};
    double left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (const RegionPoint& p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Both axes use the larger side, so the square keeps the points' proportions.
    const double side = std::max(right - left, bottom - top);
    // When all points coincide, the scale is 0, every point lands in cell 0, and the stable sort
    // keeps them in the order they were found.
    const double scale = side > 0 ? (kCells - 1) / side : 0;
    std::vector<uint64_t> place(n);
    for (size_t i = 0; i < n; ++i) {
        const auto cell = [&](double v, double from) {
            return static_cast<uint32_t>(std::clamp(std::floor((v - from) * scale), 0.0, double(kCells - 1)));
        };
        place[i] = HilbertIndex(cell(points[i].x, left), cell(points[i].y, top));
    }
    // The sort is stable, so points in the same cell keep the order they were found in.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return place[a] < place[b]; });
    // One from each run, at a place of its own in it: runs of whole objects, so that no two runs
    // share one.
    std::vector<size_t> chosen;
    chosen.reserve(k);
    uint64_t state = seed;
    for (size_t j = 0; j < k; ++j) {
        // For n = 10 and k = 3 the runs are [0,3), [3,6) and [6,10). Since k < n here, no run is
        // empty.
        const size_t from = j * n / k, to = (j + 1) * n / k;
        state = splitMix(state);
        // The top 53 bits, scaled by 2^-53, fill a double's mantissa exactly.
        const double u = static_cast<double>(state >> 11) * 0x1.0p-53; // in [0, 1)
        // The min keeps the pick inside the run if rounding ever makes u times the run length
        // reach the length itself.
        chosen.push_back(order[from + std::min(static_cast<size_t>(u * static_cast<double>(to - from)), to - from - 1)]);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

} // namespace tintara
