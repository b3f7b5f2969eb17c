/*
 * Measures each nucleus in one pass over same-sized label and cell images. Every cell pixel adds
 * the scored stain to its cell's sums. Only pixels whose nucleus label equals their cell number
 * add to the area, the position, all three stain sums and the scored maximum. A second loop turns
 * the sums into means in picture coordinates and gets the cytoplasm by subtraction. Slot 0 of the
 * sums, the background, is never read.
 */
#include "core/stain/nucleus_values.h"

#include <algorithm>
#include <limits>

namespace tintara {

std::vector<NucleusValues> MeasureNucleusValues(const NucleusLabels& nuclei, const std::vector<int32_t>& cells,
                                                const StainPlanes& planes, int scored, long long offsetX,
                                                long long offsetY)
{
    struct Sums {
        long long area = 0, cellArea = 0;
        double x = 0, y = 0, cell = 0;
        std::array<double, 3> stain{};
        double max = -std::numeric_limits<double>::infinity();
    };
    std::vector<Sums> sums(static_cast<size_t>(nuclei.count) + 1);
    // The scored index picks the plane used for the cell mean and the largest value.
    const std::vector<float>& scoredPlane = planes.amount[static_cast<size_t>(scored)];
    for (int y = 0; y < nuclei.height; ++y)
        for (int x = 0; x < nuclei.width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(nuclei.width) + static_cast<size_t>(x);
            const int32_t cell = cells[i];
            if (cell == 0)
                continue;
            Sums& s = sums[static_cast<size_t>(cell)];
            const double value = scoredPlane[i];
            ++s.cellArea;
            s.cell += value;
            // A pixel counts toward the nucleus only where its label is the cell's own number. A
            // pixel labelled with another nucleus inside this cell counts only toward the cell.
            if (nuclei.labels[i] != cell)
                continue;
            ++s.area;
            s.x += x;
            s.y += y;
            for (size_t k = 0; k < 3; ++k)
                s.stain[k] += planes.amount[k][i];
            s.max = std::max(s.max, value);
        }
    std::vector<NucleusValues> values;
    values.reserve(static_cast<size_t>(nuclei.count));
    for (int k = 1; k <= nuclei.count; ++k) {
        const Sums& s = sums[static_cast<size_t>(k)];
        NucleusValues v;
        v.area = s.area;
        // A nucleus with no pixels keeps a centre, means and scoredMax of 0 rather than the sums'
        // minus infinity.
        if (s.area > 0) {
            const double a = static_cast<double>(s.area);
            // Sums of whole numbers are exact, so the centre is one rounding from the truth wherever
            // the field lies.
            v.x = (s.x + static_cast<double>(offsetX) * a) / a;
            v.y = (s.y + static_cast<double>(offsetY) * a) / a;
            for (size_t c = 0; c < 3; ++c)
                v.mean[c] = s.stain[c] / a;
            v.scoredMax = s.max;
        }
        v.cellArea = s.cellArea;
        v.cellMean = s.cellArea > 0 ? s.cell / static_cast<double>(s.cellArea) : 0;
        // The cytoplasm is the cell less the nucleus: a cell of 120 pixels around a nucleus of 80
        // leaves 40.
        v.cytoplasmArea = s.cellArea - s.area;
        // The cytoplasm's sum is the cell's less the nucleus's, summed the same way.
        const double nucleusScored = s.stain[static_cast<size_t>(scored)];
        v.cytoplasmMean = v.cytoplasmArea > 0 ? (s.cell - nucleusScored) / static_cast<double>(v.cytoplasmArea) : 0;
        values.push_back(v);
    }
    return values;
}

} // namespace tintara
