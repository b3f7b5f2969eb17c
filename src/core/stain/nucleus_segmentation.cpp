#include "core/stain/nucleus_segmentation.h"

#include "core/stain/stain_steps.h"

namespace tintara {

void NucleusRelief(const std::vector<float>& hematoxylin, int width, int height, const NucleusSettings& pixels,
                   std::vector<float>& relief)
{
    StainSteps().nucleusRelief(hematoxylin, width, height, pixels, relief);
}

void AddToHistogram(const std::vector<float>& relief, int width, int left, int top, int partWidth, int partHeight,
                    ThresholdHistogram& histogram)
{
    for (int y = top; y < top + partHeight; ++y) {
        const float* r = relief.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = left; x < left + partWidth; ++x)
            histogram.add(r[x]);
    }
}

void LabelNuclei(const std::vector<float>& relief, const std::vector<float>& hematoxylin, int width, int height,
                 double threshold, const NucleusSettings& pixels, NucleusLabels& nuclei)
{
    StainSteps().labelNuclei(relief, hematoxylin, width, height, threshold, pixels, nuclei);
}

void GrowCells(const NucleusLabels& nuclei, double growth, std::vector<int32_t>& cells)
{
    StainSteps().growCells(nuclei, growth, cells);
}

} // namespace tintara
