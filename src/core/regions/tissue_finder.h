#pragma once
// Tissue found on a picture, or on a slide's small level, as a region: the pixels whose optical
// density (the sum over red, green and blue, against the white) lies at or above a threshold found
// from the picture with Otsu's method, holes smaller than a given area filled, parts smaller than a
// given area dropped, and the rest outlined along its pixels' edges (mask_outlines.h). The region
// lies in the picture's own pixels; ScaledRegion(region, downsample) takes it to a slide's level 0.
//
// Otsu's split of a picture of glass and tissue falls between the two. Two pictures have no such
// split, and are met: glass alone (the split then lies in the glass's noise, so no threshold
// lower than kLeastTissueDensity is taken and nothing is found), and tissue alone (the lighter
// class averages denser than any glass, above kDensestGlass, and the split would cut the tissue
// in two, so everything denser than kDensestGlass is taken). Against a white of 255, glass lies
// at about 0.05 to 0.15 and the palest stroma at 0.25 or more.
#include "core/regions/region.h"
#include "core/stain/optical_density.h"
#include "core/stain/picture_view.h"

#include <cstddef>
#include <string>

namespace tintara {

inline constexpr double kLeastTissueDensity = 0.15;
inline constexpr double kDensestGlass = 0.25;

struct TissueSettings {
    StainWhite white;             // the glass's colour the densities are measured against
    double threshold = 0;         // the density from which a pixel is tissue; 0: found by Otsu's method
    int smoothing = 0;            // the radius of the square the densities are averaged over first (0: none)
    double smallestTissue = 0;    // parts of fewer pixels are dropped
    double largestHole = 0;       // holes of fewer pixels are filled
};

// Settings for a picture of width x height pixels: specks and holes below a two-thousandth of the
// picture (at least 16 pixels) are dropped or filled.
TissueSettings TissueSettingsFor(int width, int height);

struct TissueFound {
    Region region;         // named and classed "Tissue"; no polygon when none was found
    double threshold = 0;  // the density used
    size_t pixels = 0;     // the tissue's pixels, its area
};

// False with the reason for an empty picture or one where no tissue is found ("no tissue found
// ..." naming the threshold), never an empty region taken for the whole picture.
bool FindTissue(const PictureView& picture, const TissueSettings& settings, TissueFound& found, std::string& error);

} // namespace tintara
