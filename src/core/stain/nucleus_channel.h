#pragma once
// The channel nuclei are found on, and how well a picture's colours fit its stain set.
//
// Nuclei are found on the hematoxylin amounts with 0.15 of the scored stain's added, the scored
// stain first opened by a square (so that a membrane or a ring of DAB thinner than the square adds
// nothing): a nucleus strongly marked by DAB keeps its standing where the DAB hides part of its
// hematoxylin, or where the DAB vector is a few degrees off the picture's (which moves a share of
// the DAB out of the hematoxylin), while DAB around nuclei (cytoplasm, membranes) adds little to
// them. Broad DAB beyond a nucleus is background to the relief. Pixels whose colour the set does
// not explain (most of their optical density in the residual of a set of two stains, as eosin has
// under H-DAB) count less from a share of 15 % and not at all beyond 20 %: stroma stained with
// another dye makes no nuclei.
#include "core/stain/optical_density.h"
#include "core/stain/picture_view.h"
#include "core/stain/stain_amounts.h"
#include "core/stain/stain_set.h"

#include <optional>
#include <string>
#include <vector>

namespace tintara {

// The nucleus channel of planes measured with matrix (width x height values, rows top-down); the
// scored stain is opened by a square of side 2 openReach + 1 pixels.
void NucleusChannel(const StainPlanes& planes, const StainMatrix& matrix, int openReach, std::vector<float>& channel);

// How much of the optical density of the stained pixels a set of two stains leaves in its
// residual, summed over the picture: the residual's absolute amounts over the sum of the absolute
// amounts of all three rows, on pixels where that sum is at least 0.15.
struct StainFit {
    double residual = 0; // summed |residual|
    double total = 0;    // summed |stain 1| + |stain 2| + |residual|
    long long pixels = 0;
    void add(const StainFit& other)
    {
        residual += other.residual;
        total += other.total;
        pixels += other.pixels;
    }
    double share() const { return total > 0 ? residual / total : 0; }
};
StainFit FitOf(const StainPlanes& planes, const StainMatrix& matrix);

// The same from the picture's pixels themselves, every step-th pixel of every step-th row.
StainFit FitOfPicture(const PictureView& picture, const StainWhite& white, const StainMatrix& matrix, int step = 1);

// Above this share of residual the colours do not fit the set.
inline constexpr double kMisfitShare = 0.2;
// Fewer stained pixels than this tell nothing.
inline constexpr long long kMinFitPixels = 500;

// How the picture fits each other preset of two stains, on every step-th pixel.
using PresetFits = std::vector<std::pair<std::string, StainFit>>;
PresetFits OtherPresetFits(const PictureView& picture, const StainWhite& white, const StainSet& set, int step);
// The step that samples about a quarter of a million pixels of a picture of width x height.
int FitSampleStep(int width, int height);
void AddPresetFits(PresetFits& sum, const PresetFits& more);

// The warning for a picture whose colours do not fit the set it was measured with (fit, of the
// whole picture), naming the preset of two stains they fit best where that one fits ("the picture
// looks like H-E"); nothing when they fit, for a set of three stains (which leaves no residual) or
// with too few stained pixels to tell.
std::optional<std::string> StainFitWarning(const StainFit& fit, const StainSet& set, const PresetFits& others);

} // namespace tintara
