#pragma once
// The stain amounts of a target: the mean of its pixels' amounts over the circle its colour is
// sampled from (target_circle.h), never the amounts of its mean colour. Pixels of the circle that
// lie outside the picture are not pixels of the target and are left out.
#include "core/stain/picture_view.h"
#include "core/stain/stain_amounts.h"

#include <array>

namespace tintara {

struct TargetStainValues {
    std::array<double, 3> mean{}; // per row of the stain matrix; 0 when no pixel was measured
    double scoredMax = 0;         // the largest amount of the scored stain on one pixel
    long long pixels = 0;         // pixels measured
};

// A target whose bounding square's top-left corner is at (left, top) in picture pixels (rounded
// half to even first, as the colour sampling does) with the given diameter.
TargetStainValues MeasureTargetStain(const PictureView& picture, const StainConverter& converter, double top,
                                     double left, int diameter, int scored);

} // namespace tintara
