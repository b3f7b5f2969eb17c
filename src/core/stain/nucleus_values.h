#pragma once
// What is measured on each nucleus: its centre and area, the mean amount of every stain over its
// pixels (the mean of the pixels' amounts, never the amount of their mean colour), the largest
// amount of the scored stain on one of its pixels, and the scored stain's mean over its cell and
// over its cytoplasm (the cell less the nucleus); when asked for, its cell's membrane.
#include "core/stain/nucleus_segmentation.h"
#include "core/stain/stain_amounts.h"

#include <array>
#include <vector>

namespace tintara {

struct NucleusValues {
    double x = 0;                    // centre, picture pixels
    double y = 0;
    long long area = 0;              // pixels
    std::array<double, 3> mean{};    // per row of the stain matrix
    double scoredMax = 0;
    double cellMean = 0;             // scored stain over the cell
    double cytoplasmMean = 0;        // scored stain over the cytoplasm; 0 when the cell has none
    long long cellArea = 0;
    long long cytoplasmArea = 0;
    bool membraneMeasured = false;   // the membrane figures below are only taken when asked for
    double membraneOd = 0;           // median scored stain on the cell's half of its membrane band
    double membraneCompleteness = 0; // share of the border stained, 0..1
    int membraneSectors = 0;         // sectors of the border its band reaches
};

// Values of nuclei 1..count, element k - 1 for nucleus k. offsetX and offsetY are the place of the
// labels' top-left pixel in the picture (of a field in its slide); a centre comes out the same to
// the last bit whatever field it was measured in.
std::vector<NucleusValues> MeasureNucleusValues(const NucleusLabels& nuclei, const std::vector<int32_t>& cells,
                                                const StainPlanes& planes, int scored, long long offsetX = 0,
                                                long long offsetY = 0);

} // namespace tintara
