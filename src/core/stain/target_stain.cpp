#include "core/stain/target_stain.h"

#include "core/base/numbers.h"
#include "core/targets/target_circle.h"

#include <algorithm>
#include <limits>

namespace tintara {

TargetStainValues MeasureTargetStain(const PictureView& picture, const StainConverter& converter, double top,
                                     double left, int diameter, int scored)
{
    TargetStainValues values;
    std::array<double, 3> sums{};
    double max = -std::numeric_limits<double>::infinity();
    ForEachTargetPixel(roundToInt(top), roundToInt(left), diameter, [&](int x, int y) {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
            return;
        const std::array<float, 3> a = converter.amountsAt(picture.pixel(x, y));
        for (size_t s = 0; s < 3; ++s)
            sums[s] += a[s];
        max = std::max(max, static_cast<double>(a[static_cast<size_t>(scored)]));
        ++values.pixels;
    });
    if (values.pixels == 0)
        return values;
    for (size_t s = 0; s < 3; ++s)
        values.mean[s] = sums[s] / static_cast<double>(values.pixels);
    values.scoredMax = max;
    return values;
}

} // namespace tintara
