#include "core/scores/hot_spot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tintara {

namespace {

constexpr double kMaxGridCentres = 4e6;

struct Disc {
    double x = 0, y = 0;
    long long positives = 0, count = 0;
};

// By what they hold, as BetterHotSpot; 1 when a is better, -1 when b is, 0 when they hold the same.
int compareHeld(bool qa, long long pa, long long na, bool qb, long long pb, long long nb)
{
    if (qa != qb)
        return qa ? 1 : -1;
    if (!qa && na != nb)
        return na > nb ? 1 : -1;
    const __int128 lhs = static_cast<__int128>(pa) * nb;
    const __int128 rhs = static_cast<__int128>(pb) * na;
    if (lhs != rhs)
        return lhs > rhs ? 1 : -1;
    if (na != nb)
        return na > nb ? 1 : -1;
    return 0;
}

// Whether disc a is to be preferred to disc b (see the header for the order).
bool better(const Disc& a, const Disc& b, long long minCells)
{
    const int held = compareHeld(a.count >= minCells, a.positives, a.count, b.count >= minCells, b.positives, b.count);
    if (held != 0)
        return held > 0;
    if (a.y != b.y)
        return a.y < b.y;
    return a.x < b.x;
}

long long leastCount(const HotSpotSettings& s) { return std::max<long long>(1, s.minCells); }

HotSpot spotOf(const Disc& best, bool any, const HotSpotSettings& s)
{
    HotSpot h;
    h.radius = s.radius;
    if (!any || best.count == 0)
        return h;
    h.found = true;
    h.reachedMinimum = best.count >= leastCount(s);
    h.x = best.x;
    h.y = best.y;
    h.positives = best.positives;
    h.count = best.count;
    return h;
}

// floor as a whole number, without a call into the maths library: the search takes several per
// row of cells per candidate.
long long floorOf(double v)
{
    const auto t = static_cast<long long>(v);
    return t - (v < static_cast<double>(t) ? 1 : 0);
}

long long ceilOf(double v)
{
    const auto t = static_cast<long long>(v);
    return t + (v > static_cast<double>(t) ? 1 : 0);
}

bool usable(const HotSpotSettings& s) { return s.radius > 0 && std::isfinite(s.radius); }

// Nuclei binned into square cells, with running sums of the counts along each row of cells.
class CellGrid {
public:
    CellGrid(const std::vector<ScoredNucleus>& nuclei, double radius) : radius_(radius), r2_(radius * radius)
    {
        double minX = nuclei[0].x, maxX = minX, minY = nuclei[0].y, maxY = minY;
        for (const ScoredNucleus& n : nuclei) {
            minX = std::min(minX, n.x);
            maxX = std::max(maxX, n.x);
            minY = std::min(minY, n.y);
            maxY = std::max(maxY, n.y);
        }
        // An eighth of the radius balances the rows of cells a disc spans against the nuclei it
        // tests one by one in the cells its edge crosses. Cells grow where that would make many
        // more cells than nuclei, so memory stays in proportion to the nuclei.
        const double width = maxX - minX, height = maxY - minY;
        const double most = std::max(4096.0, static_cast<double>(nuclei.size()));
        size_ = std::max({radius / 8, std::sqrt(width * height / most), (width + height) / most, 1e-9});
        ox_ = minX;
        oy_ = minY;
        nx_ = static_cast<long long>(std::floor(width / size_)) + 1;
        ny_ = static_cast<long long>(std::floor(height / size_)) + 1;
        // Within this of a cell's bounds a nucleus binned into it may lie, and within it of a
        // disc's edge no shortcut is taken: the nuclei there are tested one by one, as the
        // reference tests them.
        margin_ = 1e-6 * (radius + std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)}));

        const size_t cells = static_cast<size_t>(nx_ * ny_);
        start_.assign(cells + 1, 0);
        std::vector<uint32_t> cellOf(nuclei.size());
        for (size_t k = 0; k < nuclei.size(); ++k) {
            cellOf[k] = static_cast<uint32_t>(cellIndex(column(nuclei[k].x), row(nuclei[k].y)));
            ++start_[cellOf[k] + 1];
        }
        for (size_t c = 0; c < cells; ++c)
            start_[c + 1] += start_[c];
        x_.resize(nuclei.size());
        y_.resize(nuclei.size());
        positive_.resize(nuclei.size());
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        for (size_t k = 0; k < nuclei.size(); ++k) {
            const uint32_t at = fill[cellOf[k]]++;
            x_[at] = nuclei[k].x;
            y_[at] = nuclei[k].y;
            positive_[at] = nuclei[k].tier > 0 ? 1 : 0;
        }
        // Running sums along each row: count and positives of cells 0..i-1 at (row, i).
        count_.assign(static_cast<size_t>((nx_ + 1) * ny_), 0);
        positives_.assign(count_.size(), 0);
        for (long long j = 0; j < ny_; ++j)
            for (long long i = 0; i < nx_; ++i) {
                const size_t c = cellIndex(i, j);
                uint32_t p = 0;
                for (uint32_t k = start_[c]; k < start_[c + 1]; ++k)
                    p += positive_[k];
                const size_t at = static_cast<size_t>(j * (nx_ + 1) + i);
                count_[at + 1] = count_[at] + (start_[c + 1] - start_[c]);
                positives_[at + 1] = positives_[at] + p;
            }
    }

    // The nuclei within the radius of (cx, cy).
    void count(double cx, double cy, long long& count, long long& positives) const
    {
        count = positives = 0;
        const double reach = radius_ + margin_;
        const long long j0 = std::max(0LL, row(cy - reach)), j1 = std::min(ny_ - 1, row(cy + reach));
        for (long long j = j0; j <= j1; ++j) {
            const double y0 = oy_ + static_cast<double>(j) * size_ - margin_;
            const double y1 = oy_ + static_cast<double>(j + 1) * size_ + margin_;
            const double near = cy < y0 ? y0 - cy : (cy > y1 ? cy - y1 : 0.0);
            if (near > radius_)
                continue;
            const double nearHalf = std::sqrt(r2_ - near * near) + margin_;
            const long long i0 = std::max(0LL, column(cx - nearHalf)), i1 = std::min(nx_ - 1, column(cx + nearHalf));
            if (i0 > i1)
                continue;
            // Cells wholly inside the disc, with the margin to spare: from full0 to full1.
            long long full0 = i1 + 1, full1 = i1;
            const double far = std::max(std::fabs(y0 - cy), std::fabs(y1 - cy));
            const double inner = radius_ - margin_;
            if (far < inner) {
                const double farHalf = std::sqrt(inner * inner - far * far);
                full0 = std::max(i0, ceilOf((cx - farHalf + margin_ - ox_) / size_));
                full1 = std::min(i1, floorOf((cx + farHalf - margin_ - ox_) / size_) - 1);
                if (full0 > full1) {
                    full0 = i1 + 1;
                    full1 = i1;
                }
            }
            if (full0 <= full1) {
                const size_t base = static_cast<size_t>(j * (nx_ + 1));
                count += count_[base + static_cast<size_t>(full1 + 1)] - count_[base + static_cast<size_t>(full0)];
                positives +=
                    positives_[base + static_cast<size_t>(full1 + 1)] - positives_[base + static_cast<size_t>(full0)];
                testCells(cx, cy, j, i0, full0 - 1, count, positives);
                testCells(cx, cy, j, full1 + 1, i1, count, positives);
            } else {
                testCells(cx, cy, j, i0, i1, count, positives);
            }
        }
    }

private:
    // Clamped before the conversion, so that a point far off the grid cannot overflow it.
    long long column(double x) const
    {
        return floorOf(std::clamp((x - ox_) / size_, -1.0, static_cast<double>(nx_)));
    }
    long long row(double y) const { return floorOf(std::clamp((y - oy_) / size_, -1.0, static_cast<double>(ny_))); }
    size_t cellIndex(long long i, long long j) const
    {
        return static_cast<size_t>(std::clamp(j, 0LL, ny_ - 1) * nx_ + std::clamp(i, 0LL, nx_ - 1));
    }

    void testCells(double cx, double cy, long long j, long long from, long long to, long long& count,
                   long long& positives) const
    {
        if (from > to)
            return;
        // The cells of a row lie one after another, so their nuclei do too. Whether a nucleus at
        // the edge is inside is a coin toss to the processor: added without a branch.
        const size_t first = cellIndex(from, j), last = cellIndex(to, j);
        long long inside = 0, positive = 0;
        for (uint32_t k = start_[first]; k < start_[last + 1]; ++k) {
            const double dx = x_[k] - cx, dy = y_[k] - cy;
            const long long in = dx * dx + dy * dy <= r2_ ? 1 : 0;
            inside += in;
            positive += in & positive_[k];
        }
        count += inside;
        positives += positive;
    }

    double radius_, r2_;
    double size_ = 1, ox_ = 0, oy_ = 0, margin_ = 0;
    long long nx_ = 1, ny_ = 1;
    std::vector<uint32_t> start_;
    std::vector<double> x_, y_;
    std::vector<uint8_t> positive_;
    std::vector<uint32_t> count_, positives_;
};

} // namespace

bool BetterHotSpot(const HotSpot& a, const HotSpot& b)
{
    if (a.found != b.found)
        return a.found;
    return compareHeld(a.reachedMinimum, a.positives, a.count, b.reachedMinimum, b.positives, b.count) > 0;
}

std::vector<std::pair<double, double>> HotSpotCandidates(const std::vector<ScoredNucleus>& nuclei,
                                                         const HotSpotSettings& settings, const IncludedArea& included)
{
    std::vector<std::pair<double, double>> centres;
    if (nuclei.empty() || !usable(settings))
        return centres;
    double minX = nuclei[0].x, maxX = minX, minY = nuclei[0].y, maxY = minY;
    for (const ScoredNucleus& n : nuclei) {
        minX = std::min(minX, n.x);
        maxX = std::max(maxX, n.x);
        minY = std::min(minY, n.y);
        maxY = std::max(maxY, n.y);
    }
    double step = settings.gridStep > 0 && std::isfinite(settings.gridStep) ? settings.gridStep : settings.radius / 10;
    const auto points = [&](double s) {
        return (std::floor(maxX / s) - std::floor(minX / s) + 1) * (std::floor(maxY / s) - std::floor(minY / s) + 1);
    };
    while (points(step) > kMaxGridCentres)
        step *= 2;
    // Whole multiples of the step from the origin, so that every field of a slide has the same.
    const long long i0 = static_cast<long long>(std::floor(minX / step));
    const long long i1 = static_cast<long long>(std::floor(maxX / step));
    const long long j0 = static_cast<long long>(std::floor(minY / step));
    const long long j1 = static_cast<long long>(std::floor(maxY / step));
    centres.reserve(static_cast<size_t>((i1 - i0 + 1) * (j1 - j0 + 1)) + nuclei.size());
    for (long long j = j0; j <= j1; ++j)
        for (long long i = i0; i <= i1; ++i) {
            const double x = static_cast<double>(i) * step, y = static_cast<double>(j) * step;
            if (!included || included(x, y))
                centres.emplace_back(x, y);
        }
    for (const ScoredNucleus& n : nuclei)
        centres.emplace_back(n.x, n.y);
    return centres;
}

HotSpot FindHotSpot(const std::vector<ScoredNucleus>& nuclei, const HotSpotSettings& settings,
                    const IncludedArea& included)
{
    if (nuclei.empty() || !usable(settings))
        return spotOf({}, false, settings);
    const CellGrid grid(nuclei, settings.radius);
    const long long least = leastCount(settings);
    Disc best;
    bool any = false;
    for (const auto& [x, y] : HotSpotCandidates(nuclei, settings, included)) {
        Disc d{x, y, 0, 0};
        grid.count(x, y, d.count, d.positives);
        if (!any || better(d, best, least)) {
            best = d;
            any = true;
        }
    }
    return spotOf(best, any, settings);
}

HotSpot FindHotSpotByEveryNucleus(const std::vector<ScoredNucleus>& nuclei, const HotSpotSettings& settings,
                                  const IncludedArea& included)
{
    if (nuclei.empty() || !usable(settings))
        return spotOf({}, false, settings);
    const double r2 = settings.radius * settings.radius;
    const long long least = leastCount(settings);
    Disc best;
    bool any = false;
    for (const auto& [x, y] : HotSpotCandidates(nuclei, settings, included)) {
        Disc d{x, y, 0, 0};
        for (const ScoredNucleus& n : nuclei) {
            const double dx = n.x - x, dy = n.y - y;
            if (dx * dx + dy * dy <= r2) {
                ++d.count;
                d.positives += n.tier > 0 ? 1 : 0;
            }
        }
        if (!any || better(d, best, least)) {
            best = d;
            any = true;
        }
    }
    return spotOf(best, any, settings);
}

} // namespace tintara
