#pragma once
// The pixels a target covers, by the rule of target_average_colour.h: for a bounding square at
// (left, top) with diameter D, pixel (x, y) with left <= x <= left + D and top <= y <= top + D is
// covered when (x - (left + D/2))^2 + (y - (top + D/2))^2 < (D/2)^2; a circle too small to cover a
// pixel that way (D = 0 or 1) covers the single pixel (left + D div 2, top + D div 2). Whoever
// measures more than the colour of a target walks the same pixels with this.
#include <cstdint>

namespace tintara {

template <class Visit>
void ForEachTargetPixel(int top, int left, int diameter, Visit&& visit)
{
    const double half = diameter / 2.0;
    const double cx = left + half;
    const double cy = top + half;
    bool any = false;
    for (int64_t y = top; y <= int64_t{top} + diameter; ++y)
        for (int64_t x = left; x <= int64_t{left} + diameter; ++x) {
            const double dx = static_cast<double>(x) - cx;
            const double dy = static_cast<double>(y) - cy;
            if (dx * dx + dy * dy < half * half) {
                visit(static_cast<int>(x), static_cast<int>(y));
                any = true;
            }
        }
    if (!any && (diameter == 0 || diameter == 1))
        visit(left + diameter / 2, top + diameter / 2);
}

} // namespace tintara
