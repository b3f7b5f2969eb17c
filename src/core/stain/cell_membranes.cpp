/*
 * Measures each labelled cell's membrane, classifies it, and checks the settings that
 * classification uses. MeasureMembranes takes a border pixel as one with a differently labelled
 * pixel within `rows` of it. That pixel is credited to its own cell and to each distinct valid
 * neighbouring label, and binned by angle from that cell's nucleus centre. Per-cell sector means
 * then give completeness, and a counting sort groups band values per cell for the median OD.
 * ClassOfMembrane reads those values against settings that CheckMembraneSettings accepts, and
 * MembraneBandRows turns a band width into the half-width `rows`.
 */
#include "core/stain/cell_membranes.h"

#include "core/base/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tintara {

namespace {

// Thirty-six sectors of ten degrees each around the nucleus centre.
constexpr int kSectors = 36;
constexpr double kPi = 3.14159265358979323846;
// Upper bound for the band width in CheckMembraneSettings and the cap applied by MembraneBandRows.
constexpr double kMaxBandPixels = 20;

struct SectorSums {
    double stain = 0;
    int count = 0;
};

int sectorOf(double dx, double dy)
{
    // atan2 lies in [-pi, pi], so adding pi and scaling by 36/(2 pi) gives [0, 36]: dx = 1, dy = 0
    // gives 18, and dx = -1, dy = 0 gives 36, which the clamp below folds into 35.
    const double turn = (std::atan2(dy, dx) + kPi) * (kSectors / (2 * kPi));
    const int s = static_cast<int>(turn);
    return s >= kSectors ? kSectors - 1 : (s < 0 ? 0 : s);
}

bool shareInRange(double value, const char* what, std::string& error)
{
    // The isfinite test rejects NaN and infinities; error is written only when the value fails.
    if (std::isfinite(value) && value >= 0 && value <= 1)
        return true;
    error = std::string("The ") + what + " of a membrane is " + formatReal(value) + "; it must lie between 0 and 1.";
    return false;
}

} // namespace

bool CheckMembraneSettings(const MembraneSettings& s, std::string& error)
{
    if (!std::isfinite(s.bandWidth) || s.bandWidth < 0 || s.bandWidth > kMaxBandPixels) {
        error = "The membrane's band is " + formatReal(s.bandWidth) + " wide; it must lie between 0 and " +
                formatReal(kMaxBandPixels) + ".";
        return false;
    }
    if (!std::isfinite(s.positiveOd) || !std::isfinite(s.intenseOd)) {
        error = "A membrane's staining threshold is not a number.";
        return false;
    }
    // Short-circuits, so error keeps the message of the first share that fails.
    if (!shareInRange(s.partialShare, "least stained share", error) ||
        !shareInRange(s.completeShare, "least complete share", error))
        return false;
    // Compared only after both shares are known to be finite and within 0..1.
    if (s.partialShare > s.completeShare) {
        error = "A membrane counts as stained from " + formatReal(s.partialShare) + " of its border but as complete from " +
                formatReal(s.completeShare) + "; the first must not be above the second.";
        return false;
    }
    return true;
}

std::string MembraneClassName(MembraneClass membraneClass)
{
    switch (membraneClass) {
    case MembraneClass::None:
        return "none";
    case MembraneClass::IncompleteFaint:
        return "incomplete faint";
    case MembraneClass::CompleteWeakModerate:
        return "complete weak-to-moderate";
    case MembraneClass::CompleteIntense:
        return "complete intense";
    }
    // Reached only for a value outside the four enumerators.
    return "none";
}

std::optional<MembraneClass> MembraneClassOfName(const std::string& name)
{
    // Exact, case-sensitive match against MembraneClassName, so each name round-trips.
    for (MembraneClass c : {MembraneClass::None, MembraneClass::IncompleteFaint, MembraneClass::CompleteWeakModerate,
                            MembraneClass::CompleteIntense})
        if (MembraneClassName(c) == name)
            return c;
    return std::nullopt;
}

MembraneClass ClassOfMembrane(const MembraneValues& v, const MembraneSettings& s)
{
    // A band reaching no sector is None even when partialShare is 0.
    if (v.sectors == 0 || v.completeness < s.partialShare)
        return MembraneClass::None;
    if (v.completeness < s.completeShare)
        return MembraneClass::IncompleteFaint;
    return v.od >= s.intenseOd ? MembraneClass::CompleteIntense : MembraneClass::CompleteWeakModerate;
}

int MembraneBandRows(double bandWidthPixels)
{
    // The negated test also sends NaN to a single row.
    if (!(bandWidthPixels > 2))
        return 1;
    // For example, 7 pixels gives lround(3.5) = 4 rows, and anything from 20 pixels up gives 10.
    return static_cast<int>(std::lround(std::min(bandWidthPixels, kMaxBandPixels) / 2));
}

std::vector<MembraneValues> MeasureMembranes(const std::vector<int32_t>& cells, int width, int height,
                                             const std::vector<MembraneCentre>& centres,
                                             const std::vector<float>& scored, int bandRows, double positiveOd)
{
    const size_t count = centres.size();
    std::vector<MembraneValues> values(count);
    if (count == 0 || width <= 0 || height <= 0)
        return values;
    // Disk offsets without the centre: rows = 1 gives the four side neighbours, and rows = 2 gives
    // twelve.
    const int rows = std::max(bandRows, 1);
    // A pixel lies in the band of its own cell and of every other cell within `rows` of it.
    struct Offset {
        int dx, dy;
    };
    std::vector<Offset> offsets;
    for (int dy = -rows; dy <= rows; ++dy)
        for (int dx = -rows; dx <= rows; ++dx)
            if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= rows * rows)
                offsets.push_back({dx, dy});

    // Indexed by label times kSectors, so label k needs no shift and block 0 stays unused.
    std::vector<SectorSums> sums((count + 1) * kSectors);
    // Each pixel of a band, once for each cell whose band it lies in, with its stain.
    std::vector<int32_t> bandCell;
    std::vector<float> bandValue;
    // Distinct valid neighbouring labels of the current pixel; the offset count bounds how many
    // there can be.
    std::vector<int32_t> near(offsets.size());
    const auto cellCount = static_cast<int32_t>(count);
    auto add = [&](int32_t cell, int x, int y, float v) {
        const MembraneCentre& c = centres[static_cast<size_t>(cell - 1)];
        SectorSums& s = sums[static_cast<size_t>(cell) * kSectors + static_cast<size_t>(sectorOf(x - c.x, y - c.y))];
        s.stain += v;
        ++s.count;
        bandCell.push_back(cell);
        bandValue.push_back(v);
    };
    for (int y = 0; y < height; ++y) {
        const bool inside = y >= rows && y < height - rows;
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            const int32_t a = cells[i];
            size_t distinct = 0;
            bool border = false;
            // Every offset stays inside the picture, so the bounds checks are skipped.
            const bool whole = inside && x >= rows && x < width - rows;
            for (const Offset& o : offsets) {
                int32_t b;
                if (whole) {
                    b = cells[i + static_cast<size_t>(static_cast<long long>(o.dy) * width + o.dx)];
                } else {
                    const int nx = x + o.dx, ny = y + o.dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue; // the picture's edge is no border
                    b = cells[static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx)];
                }
                if (b == a)
                    continue;
                border = true;
                // An invalid or background label still marks a border but is not credited, and a
                // label already in near is credited once.
                if (b <= 0 || b > cellCount ||
                    std::find(near.begin(), near.begin() + static_cast<long>(distinct), b) !=
                        near.begin() + static_cast<long>(distinct))
                    continue;
                near[distinct++] = b;
            }
            if (!border)
                continue;
            const float v = scored[i];
            // A background pixel on a border still counts for the cells next to it.
            if (a > 0 && a <= cellCount)
                add(a, x, y, v);
            for (size_t k = 0; k < distinct; ++k)
                add(near[k], x, y, v);
        }
    }

    for (size_t k = 1; k <= count; ++k) {
        int reached = 0, stained = 0;
        for (int s = 0; s < kSectors; ++s) {
            const SectorSums& sector = sums[k * kSectors + static_cast<size_t>(s)];
            if (sector.count == 0)
                continue;
            ++reached;
            if (sector.stain / sector.count >= positiveOd)
                ++stained;
        }
        MembraneValues& v = values[k - 1];
        v.sectors = reached;
        // For example, 30 reached sectors of which 27 have a mean at or above positiveOd give 0.9.
        v.completeness = reached > 0 ? static_cast<double>(stained) / reached : 0;
    }

    // The median of each cell's band: its values gathered cell by cell.
    std::vector<size_t> start(count + 2, 0);
    // Counts per label shifted up by one, so the prefix sums below leave start[k] as the first
    // slot of label k.
    for (int32_t a : bandCell)
        ++start[static_cast<size_t>(a) + 1];
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<float> grouped(bandValue.size());
    // Write cursors, one per label, starting at each group's first slot.
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t j = 0; j < bandCell.size(); ++j)
        grouped[next[static_cast<size_t>(bandCell[j])]++] = bandValue[j];
    for (size_t k = 1; k <= count; ++k) {
        const auto first = grouped.begin() + static_cast<long>(start[k]);
        const auto last = grouped.begin() + static_cast<long>(start[k + 1]);
        const long n = last - first;
        // A cell with no band pixels keeps od 0.
        if (n == 0)
            continue;
        const auto middle = first + n / 2;
        std::nth_element(first, middle, last);
        double median = *middle;
        // With an even count, middle holds the upper median and the maximum of the lower half is
        // the lower one. For values 1, 2, 3, 4 that gives (3 + 2) / 2 = 2.5.
        if (n % 2 == 0)
            median = (median + *std::max_element(first, middle)) / 2;
        values[k - 1].od = median;
    }
    return values;
}

} // namespace tintara
