#pragma once
// Finding nuclei on the nucleus channel of a picture (nucleus_channel.h), in two steps so that a
// whole slide can be done a field at a time with one threshold for all fields:
//   NucleusRelief: the background taken away (opening by reconstruction) and the rest smoothed;
//   LabelNuclei: the relief thresholded, holes filled, touching nuclei split by flooding the
//   distance to the background from its peaks, pieces of one nucleus joined again, and objects
//   kept by area and mean nucleus stain.
// Settings are in pixels here (see InPixels).
#include "core/stain/nucleus_settings.h"
#include "core/stain/stain_amounts.h"
#include "core/stain/otsu_threshold.h"

#include <cstdint>
#include <vector>

namespace tintara {

// Where the nuclei stand out: the channel less its background, smoothed. width x height values,
// rows top-down, like the channel.
void NucleusRelief(const std::vector<float>& channel, int width, int height, const NucleusSettings& pixels,
                   std::vector<float>& relief);

// The nucleus channel of planes (measured with matrix), and with it its relief.
void NucleusChannelOf(const StainPlanes& planes, const StainMatrix& matrix, const NucleusSettings& pixels,
                      std::vector<float>& channel);
void NucleusReliefOf(const StainPlanes& planes, const StainMatrix& matrix, const NucleusSettings& pixels,
                     std::vector<float>& channel, std::vector<float>& relief);

// The relief's values inside the rectangle (left, top, width, height) added to a histogram.
void AddToHistogram(const std::vector<float>& relief, int width, int left, int top, int partWidth, int partHeight,
                    ThresholdHistogram& histogram);

// The threshold Otsu's method gives over the relief's histogram, but never below 0.04 (41/1024, an
// edge of the histogram's bins): a nucleus stands further above its background than that (nuclei
// stand 0.1 and more above theirs), and on a picture without nuclei (glass, stroma of another dye)
// Otsu's method would split the grain.
inline constexpr double kLeastNucleusRelief = 41.0 / ThresholdHistogram::kBinsPerUnit;
double NucleusThreshold(const ThresholdHistogram& histogram);

// A relief kept in a byte: its bin of the histogram, up to 255. Compared with a threshold on an
// edge of the bins below 255/1024 (as NucleusThreshold gives), the byte over 1024 says exactly what
// the relief itself says; ReliefKeepsThreshold tells whether a threshold is one of those.
inline uint8_t KeptRelief(float relief)
{
    const float bin = relief * ThresholdHistogram::kBinsPerUnit;
    return !(bin > 0) ? 0 : (bin >= 255 ? 255 : static_cast<uint8_t>(bin));
}
bool ReliefKeepsThreshold(double threshold);

struct NucleusLabels {
    int width = 0;
    int height = 0;
    std::vector<int32_t> labels; // 0 outside every nucleus, else the nucleus number 1..count
    int count = 0;
};

// The nuclei where the relief is at or above threshold; channel is the nucleus channel the relief
// was made from, marker the scored stain's amounts (empty for none): pieces are joined only where
// they are stained alike. They are numbered in the order of their centres, top to bottom and, on
// one height, left to right.
void LabelNuclei(const std::vector<float>& relief, const std::vector<float>& channel, const std::vector<float>& marker,
                 int width, int height, double threshold, const NucleusSettings& pixels, NucleusLabels& nuclei);

// Keeps the nuclei whose mean amount (of a plane of width x height values) is at least least, and
// numbers them again in their order.
void KeepByMeanAmount(NucleusLabels& nuclei, const std::vector<float>& amount, double least);

// The cells: every pixel within growth of a nucleus (Euclidean distance) takes the number of the
// nearest nucleus, so a cell never reaches into another one; nucleus pixels keep their own number.
void GrowCells(const NucleusLabels& nuclei, double growth, std::vector<int32_t>& cells);

} // namespace tintara
