#pragma once
// The lines a result picture's legend gains when stains were measured: the scored stain and its
// compartment, how many objects fall in each tier, the H-score and the positive share.
#include "core/stain/stain_measurement.h"

#include <string>
#include <vector>

namespace tintara {

// objects names what was scored ("targets", "nuclei"). For example:
//   DAB (nucleus), 238 targets
//   neg 76, 1+ 61, 2+ 77, 3+ 24
//   H-score 120.6, positive 68.1 %
std::vector<std::string> StainLegendLines(const StainSetup& setup, const StainScores& scores, const std::string& objects);

} // namespace tintara
