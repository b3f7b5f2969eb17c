#pragma once
// Flooding from markers (Meyer's watershed): every marker grows over the pixels of the mask in order
// of rising relief, each pixel taking the label of the region that reaches it first, until the mask
// is covered. Touching nuclei are split this way on the negated distance to the background, where
// the neck between two nuclei is a ridge.
//
// The relief is taken in steps of 1/16 and kept in a queue per step (first in, first out within a
// step), so the flooding visits each pixel once and its time grows with the picture's size only.
#include <cstdint>
#include <vector>

namespace tintara {

// labels holds the markers (1, 2, ... ; 0 elsewhere) on input and the regions on output; pixels
// outside the mask (mask 0) keep label 0, as do pixels of the mask no marker reaches. Neighbours are
// the four sharing a side. All images hold width x height values, rows top-down.
void FloodFromMarkers(const std::vector<float>& relief, const std::vector<uint8_t>& mask, std::vector<int32_t>& labels,
                      int width, int height);

} // namespace tintara
