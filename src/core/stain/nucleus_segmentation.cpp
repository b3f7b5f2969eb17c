/*
 * Entry points for finding nuclei. Relief, labelling and cell growth are passed to a StainSteps
 * object. The nucleus channel, the histogram fill, the threshold choice and filtering by mean
 * amount are done here. NucleusReliefOf gives the channel and then its relief. Fields' reliefs
 * feed one histogram through AddToHistogram, and NucleusThreshold takes the threshold from it.
 * LabelNuclei, KeepByMeanAmount and GrowCells then work on labels of the same width and height.
 */
#include "core/stain/nucleus_segmentation.h"

#include "core/stain/nucleus_channel.h"
#include "core/stain/stain_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tintara {

void NucleusRelief(const std::vector<float>& channel, int width, int height, const NucleusSettings& pixels,
                   std::vector<float>& relief)
{
    StainSteps().nucleusRelief(channel, width, height, pixels, relief);
}

void NucleusChannelOf(const StainPlanes& planes, const StainMatrix& matrix, const NucleusSettings& pixels,
                      std::vector<float>& channel)
{
    // The scored stain is opened by a square reaching twice the smoothing's sigma: about 1.5
    // micrometres, wider than a membrane, narrower than a nucleus.
    NucleusChannel(planes, matrix, static_cast<int>(std::lround(2 * pixels.smoothing)), channel);
}

void NucleusReliefOf(const StainPlanes& planes, const StainMatrix& matrix, const NucleusSettings& pixels,
                     std::vector<float>& channel, std::vector<float>& relief)
{
    NucleusChannelOf(planes, matrix, pixels, channel);
    NucleusRelief(channel, planes.width, planes.height, pixels, relief);
}

bool ReliefKeepsThreshold(double threshold)
{
    // A threshold is kept exactly only when it falls on a whole bin from 0 to 254. A threshold of
    // 2.5 bins, or one of 255 bins or more, is refused.
    const double bin = threshold * ThresholdHistogram::kBinsPerUnit;
    return bin >= 0 && bin < 255 && bin == std::floor(bin);
}

void AddToHistogram(const std::vector<float>& relief, int width, int left, int top, int partWidth, int partHeight,
                    ThresholdHistogram& histogram)
{
    for (int y = top; y < top + partHeight; ++y) {
        // The relief holds whole rows `width` long, and the rectangle must lie inside it.
        const float* r = relief.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = left; x < left + partWidth; ++x)
            histogram.add(r[x]);
    }
}

void LabelNuclei(const std::vector<float>& relief, const std::vector<float>& channel, const std::vector<float>& marker,
                 int width, int height, double threshold, const NucleusSettings& pixels, NucleusLabels& nuclei)
{
    StainSteps().labelNuclei(relief, channel, marker, width, height, threshold, pixels, nuclei);
}

// Otsu's threshold is raised to kLeastNucleusRelief whenever it falls below it.
double NucleusThreshold(const ThresholdHistogram& histogram) { return std::max(histogram.otsu(), kLeastNucleusRelief); }

void KeepByMeanAmount(NucleusLabels& nuclei, const std::vector<float>& amount, double least)
{
    // With no nuclei, or with least at minus infinity or NaN (the negated comparison is true for
    // NaN), nothing is filtered.
    if (nuclei.count == 0 || !(least > -std::numeric_limits<double>::infinity()))
        return;
    // Slot 0 gathers the background pixels; the loop below starts at 1 and so ignores it.
    std::vector<double> sum(static_cast<size_t>(nuclei.count) + 1, 0);
    std::vector<long long> area(static_cast<size_t>(nuclei.count) + 1, 0);
    for (size_t i = 0; i < nuclei.labels.size(); ++i) {
        const auto k = static_cast<size_t>(nuclei.labels[i]);
        sum[k] += amount[i];
        ++area[k];
    }
    std::vector<int32_t> number(static_cast<size_t>(nuclei.count) + 1, 0);
    int32_t kept = 0;
    // Kept nuclei are numbered again in their old order. With count 3 and nucleus 2 below least,
    // the labels map 1→1, 2→0 and 3→2, and count becomes 2. A number with no pixels is dropped
    // too.
    for (size_t k = 1; k < number.size(); ++k)
        if (area[k] > 0 && sum[k] / static_cast<double>(area[k]) >= least)
            number[k] = ++kept;
    // When every nucleus is kept, the labels are left untouched.
    if (kept == nuclei.count)
        return;
    for (int32_t& label : nuclei.labels)
        label = number[static_cast<size_t>(label)];
    nuclei.count = kept;
}

void GrowCells(const NucleusLabels& nuclei, double growth, std::vector<int32_t>& cells)
{
    StainSteps().growCells(nuclei, growth, cells);
}

} // namespace tintara
