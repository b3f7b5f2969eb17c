#pragma once
// The corrections a user makes to the nuclei found while reviewing them: a nucleus given another
// tier (by hand negative or positive), deleted, or added where one was missed. The edits are kept
// as a list beside the measurement they correct and applied to it, so that the found nuclei stay
// as found and the scores are taken again from the tiers that result.
#include "core/stain/stain_measurement.h"

#include <string>
#include <utility>
#include <vector>

namespace tintara {

struct NucleusEdit {
    enum class Kind { Tier, Delete, Add };
    Kind kind = Kind::Tier;
    // Tier and Delete: the nucleus (index) among the nuclei found followed by those added so far.
    int nucleus = -1;
    int tier = 0;                                   // Tier, and the tier an added nucleus was measured at
    double scored = 0;                              // Add: its scored value under the compartment
    NucleusValues added;                            // Add: the nucleus measured on the pixels drawn
    std::vector<std::pair<int, int>> outline;       // Add: its outline, a closed ring of corners
};

using NucleusEdits = std::vector<NucleusEdit>;

NucleusEdit TierEdit(int nucleus, int tier);
NucleusEdit DeleteEdit(int nucleus);

// The measurement with the edits applied in their order: tiers set, deleted nuclei marked (kept in
// the list, left out of the scores), added nuclei after the others; `edited` says for each nucleus
// what was done last ("tier", "deleted", "added"), and the scores are taken again over the nuclei
// not deleted. An edit naming no nucleus is passed over. Without edits the measurement is returned
// as it is.
NucleiMeasurement ApplyNucleusEdits(const NucleiMeasurement& found, const NucleusEdits& edits);

// A nucleus of the pixels whose centres lie inside polygon (picture pixels, corners in order), in
// the stains and white the nuclei found were measured with; its cell is the nucleus itself. Its
// tier follows the setup's thresholds (0 under the membrane compartment, whose band is not drawn).
// False with the reason when the polygon holds no pixel of the picture.
bool MeasureDrawnNucleus(const PictureView& picture, const NucleiMeasurement& found, const StainSetup& setup,
                         const std::vector<std::pair<double, double>>& polygon, NucleusEdit& edit, std::string& error);

// A circle as a polygon of its corners, for drawing a nucleus as a circle.
std::vector<std::pair<double, double>> CirclePolygon(double centreX, double centreY, double radius);

} // namespace tintara
