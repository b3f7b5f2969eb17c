#pragma once
// Finding nuclei on the hematoxylin amounts of a picture, in two steps so that a whole slide can be
// done a field at a time with one threshold for all fields:
//   NucleusRelief: the background taken away (opening by reconstruction) and the rest smoothed;
//   LabelNuclei: the relief thresholded, holes filled, touching nuclei split by flooding the
//   distance to the background from its peaks, and objects kept by area and mean hematoxylin.
// Settings are in pixels here (see InPixels).
#include "core/stain/nucleus_settings.h"
#include "core/stain/otsu_threshold.h"

#include <cstdint>
#include <vector>

namespace tintara {

// Where the nuclei stand out: hematoxylin less its background, smoothed. width x height values,
// rows top-down, like hematoxylin.
void NucleusRelief(const std::vector<float>& hematoxylin, int width, int height, const NucleusSettings& pixels,
                   std::vector<float>& relief);

// The relief's values inside the rectangle (left, top, width, height) added to a histogram.
void AddToHistogram(const std::vector<float>& relief, int width, int left, int top, int partWidth, int partHeight,
                    ThresholdHistogram& histogram);

struct NucleusLabels {
    int width = 0;
    int height = 0;
    std::vector<int32_t> labels; // 0 outside every nucleus, else the nucleus number 1..count
    int count = 0;
};

// The nuclei where the relief is at or above threshold. They are numbered in the order of their
// centres, top to bottom and, on one height, left to right.
void LabelNuclei(const std::vector<float>& relief, const std::vector<float>& hematoxylin, int width, int height,
                 double threshold, const NucleusSettings& pixels, NucleusLabels& nuclei);

// The cells: every pixel within growth of a nucleus (Euclidean distance) takes the number of the
// nearest nucleus, so a cell never reaches into another one; nucleus pixels keep their own number.
void GrowCells(const NucleusLabels& nuclei, double growth, std::vector<int32_t>& cells);

} // namespace tintara
