/*
 * Counts the grid pixels inside a radius for the pixel-count limits, and captions two counts as
 * Min and Max.
 */
#include "core/detection/detection_settings.h"

namespace tintara {

int PixelCount(int radius, int step)
{
    if (step < 1)
        return 0;
    const long long e = radius;
    int h = 0;
    for (long long a = 0; a <= e; a += step)
        for (long long b = 0; b <= e; b += step)
            if ((e - b) * (e - b) + (e - a) * (e - a) < e * e)
                h += step;
    return h;
}

std::pair<std::string, std::string> CountCaptions(int count0, int count1)
{
    if (count1 >= count0)
        return {"Min", "Max"};
    return {"Max", "Min"};
}

} // namespace tintara
