#pragma once
// Stain vectors taken from the picture itself, for slides whose stains differ from the presets:
// picked on a rectangle of one stain, or estimated from all stained pixels by Macenko's method
// (the optical densities of a two-stain picture lie in a plane; the two stains are its extreme
// directions).
#include "core/stain/optical_density.h"
#include "core/stain/picture_view.h"
#include "core/stain/stain_set.h"

#include <optional>
#include <string>
#include <vector>

namespace tintara {

inline constexpr double kMinStainedOD = 0.15;   // |OD| below this is glass
inline constexpr double kMaxStainedOD = 3.0;    // above this the channels are saturated
inline constexpr double kGreyAngleDegrees = 8.6; // closer to (1,1,1) than this: grey, no stain's colour
inline constexpr int kMinPickPixels = 20;
inline constexpr int kMinEstimatePixels = 500;
inline constexpr int kMaxEstimatePixels = 2000000;
inline constexpr double kEstimateWarningDegrees = 25.0;

// A stain picked on a rectangle: the normalised per-channel median optical density of its pixels
// with |OD| >= 0.15. Refused, with the reason, when fewer than 20 such pixels lie in the rectangle
// or the white is not usable (CheckWhite).
bool PickStain(const PictureView& picture, const PixelRect& rect, const StainWhite& white, StainVector& vector,
               std::string& error);

struct StainEstimate {
    StainSet set;                  // the starting set with the two estimated vectors in place
    std::vector<int> replaced;     // which stains of the set were estimated (two indexes)
    std::vector<double> angles;    // each estimated vector's angle to the stain it replaced, degrees
    std::vector<std::string> warnings; // one per vector more than 25 degrees from its stain
    long long pixelsUsed = 0;      // stained pixels the estimate was made from
};

// Macenko's estimate over the picture, or over rect when given: pixels with 0.15 <= |OD| <= 3 (the
// length of the optical-density vector) that are not grey, every k-th of them when there are more
// than two million; their plane is that of the first two singular vectors of the uncentred
// optical densities; on it the 1st and 99th percentiles of the angle give the two stains. Each is
// matched to the nearer stain of the starting set (the pair of stains nearest in all) and takes its
// name. Refused with fewer than 500 pixels, when the white or the starting set is not usable, and
// when the new set is refused (MakeStainMatrix).
bool EstimateStains(const PictureView& picture, const std::optional<PixelRect>& rect, const StainWhite& white,
                    const StainSet& start, StainEstimate& estimate, std::string& error);

} // namespace tintara
