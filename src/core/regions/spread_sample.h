#pragma once
// K of N objects chosen so that they spread over the space the N occupy as the N do, for targets
// that represent the whole where more objects are found than targets can be placed: the objects
// are put in the order of a Hilbert curve over their bounding square, and one is taken from each
// of K equal runs along the curve, at a seeded random place in each run (stratified sampling
// along a space-filling curve). Neighbours on the curve are neighbours on the picture, so each
// run is a compact patch and the chosen follow the objects' density; taking the first K found
// instead (row by row) would take the top of the picture only.
#include "core/regions/region.h"

#include <cstdint>
#include <vector>

namespace tintara {

// The indices of the chosen, ascending (so the chosen keep the order they were found in); all of
// them when k >= points.size(). The same points and seed give the same choice.
std::vector<size_t> SpreadSample(const std::vector<RegionPoint>& points, size_t k, uint64_t seed);

// A point's place along the Hilbert curve that fills a square of 2^16 x 2^16 cells.
uint64_t HilbertIndex(uint32_t x, uint32_t y);

} // namespace tintara
