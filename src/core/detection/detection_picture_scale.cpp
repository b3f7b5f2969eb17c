/*
 * Picks the factor that brings a picture's width toward 600 to 700 pixels, taking the first try
 * that crosses the bound, else the last try, else 1 when the width already lies between.
 */
#include "core/detection/detection_picture_scale.h"

#include "core/base/numbers.h"

namespace tintara {

std::vector<double> AutoDetectScaleTries(int width)
{
    if (width > 700)
        return {0.75, 0.5, 0.25};
    if (width < 600)
        return {1.25, 1.5, 1.75, 2.0};
    return {};
}

int ScaledSide(int side, double factor) { return static_cast<int>(roundHalfEven(side * factor)); }

double AutoDetectScale(int width)
{
    const std::vector<double> tries = AutoDetectScaleTries(width);
    for (double f : tries) {
        const int w = ScaledSide(width, f);
        // Width 1000 gives 750 at 0.75, which is not below 700, then 500 at 0.5, so 0.5 is used;
        // width 300 reaches only 600 at 2.0, so the last try, 2.0, is used.
        if ((width > 700 && w < 700) || (width < 600 && w > 600))
            return f;
    }
    return tries.empty() ? 1.0 : tries.back();
}

} // namespace tintara
