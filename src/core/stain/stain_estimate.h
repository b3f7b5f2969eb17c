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
// A stain is estimated from at least this many pixels where it dominates.
inline constexpr long long kMinSidePixels = 100;
// An estimate leaning more than this toward the other stain needs this share of its side's pixels
// within this angle of it: pixels of the stain alone.
inline constexpr double kLeanDegrees = 2.0;
inline constexpr double kClusterDegrees = 2.0;
inline constexpr double kClusterShare = 0.1;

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
    std::vector<std::string> notes;    // one per stain kept from the starting set, and why
    long long pixelsUsed = 0;      // stained pixels the estimate was made from
};

// Macenko's estimate over the picture, or over rect when given: pixels with 0.15 <= |OD| <= 3 (the
// length of the optical-density vector) that are not grey, every k-th of them when there are more
// than two million; their plane is that of the first two singular vectors of the uncentred
// optical densities; on it the 1st and 99th percentiles of the angle give the two stains, each
// matched to the nearer stain of the starting set (the pair of stains nearest in all) and taking
// its name. Each stain is then taken from the pixels where it dominates (on its side of the middle
// between the two starting stains): the 1st or 99th percentile of their angle. A stain with fewer
// than 100 such pixels keeps the starting stain laid on the plane, as does one whose estimate leans
// more than 2 degrees toward the other stain: the scored stain always (its pixels mix with the
// counterstain's, which leans it so whatever its true direction), another only without a tenth of
// its pixels within 2 degrees of the estimate (pixels of the stain alone). Notes say which stain
// was kept and why. Refused with fewer than 500 pixels, when
// the white or the starting set is not usable, and when the new set is refused (MakeStainMatrix).
bool EstimateStains(const PictureView& picture, const std::optional<PixelRect>& rect, const StainWhite& white,
                    const StainSet& start, StainEstimate& estimate, std::string& error);

} // namespace tintara
