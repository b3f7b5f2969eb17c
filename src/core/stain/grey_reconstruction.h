#pragma once
// Grey-level reconstruction by dilation: the marker grown again and again by one pixel (eight
// neighbours) and cut down to the mask each time, until nothing changes. Done by Vincent's hybrid
// method (a forward and a backward scan, then a queue of the pixels that can still grow), which
// visits each pixel a few times whatever the picture, where the repeated growth would take as many
// rounds as the longest path in the picture.
//
// Opening by reconstruction, an erosion followed by this, keeps every bright structure that the
// eroding disk fits into whole and removes the rest: on a hematoxylin picture it gives the
// background (large stained areas, uneven glass) with the nuclei taken out.
#include <vector>

namespace tintara {

// marker becomes the reconstruction of marker under mask; both hold width x height values, rows
// top-down, and marker <= mask everywhere (a larger marker value is cut down to the mask first).
void ReconstructByDilation(std::vector<float>& marker, const std::vector<float>& mask, int width, int height);

} // namespace tintara
