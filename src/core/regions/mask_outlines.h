#pragma once
// The polygons a mask of pixels makes: each part of 4-connected pixels becomes a polygon whose
// outline and holes run along the pixels' edges, so that its area is its pixel count exactly.
// Corners are whole numbers in the plane of region.h (pixel (i, j) is the square from (i, j) to
// (i + 1, j + 1)); straight runs are written as their two ends. Parts that touch only at a corner
// stay apart, and the outlines are valid as GEOS judges polygons.
#include "core/regions/region.h"

#include <cstdint>
#include <vector>

namespace tintara {

// mask holds width x height bytes, row by row from the top; non-zero is inside. The polygons come
// in the order of each part's first pixel (row by row).
std::vector<RegionPolygon> MaskPolygons(const std::vector<uint8_t>& mask, int width, int height);

// Labels the parts of a mask: 4-connected parts of non-zero bytes when inside is true, else
// 8-connected parts of zero bytes (the pixels between the 4-connected parts). labels gets the part
// of every pixel from 1 up (0 for pixels of the other kind), sizes[k - 1] the pixels of part k and
// touchesEdge[k - 1] whether it reaches the picture's edge. Returns the number of parts.
int LabelMaskParts(const std::vector<uint8_t>& mask, int width, int height, bool inside, std::vector<int32_t>& labels,
                   std::vector<size_t>& sizes, std::vector<bool>& touchesEdge);

} // namespace tintara
