#include "core/whitebalance/white_balance.h"

#include "core/colour/colour_math.h"

#include <algorithm>

namespace tintara {

std::string WhiteShifts::intensText() const
{
    return std::to_string(255 - pR) + "," + std::to_string(255 - pG) + "," + std::to_string(255 - pB);
}

WhiteShifts ComputeShifts(ColorValue white)
{
    const ResolvedColor c = ColorToRGB(white);
    WhiteShifts s;
    s.R = c.R;
    s.G = c.G;
    s.B = c.B;
    s.setsSliders = s.R != 0 && s.G != 0 && s.B != 0;
    if (s.R > s.G && s.R > s.B)
        s.pR = s.R - std::min(s.G, s.B);
    if (s.G > s.R && s.G > s.B)
        s.pG = s.G - std::min(s.B, s.R);
    if (s.B > s.R && s.B > s.G)
        s.pB = s.B - std::min(s.G, s.R);
    return s;
}

ColorValue CorrectColour(ColorValue pixel, const WhiteShifts& shifts)
{
    const ResolvedColor c = ColorToRGB(pixel);
    return rgbColor(clampChannel(c.R - shifts.pR), clampChannel(c.G - shifts.pG), clampChannel(c.B - shifts.pB));
}

bool CorrectPicture(const PixelSource& source, PaintSurface& destination, const WhiteShifts& shifts,
                    const CorrectHooks& hooks)
{
    const int width = source.width();
    const int height = source.height();
    for (int x = 0; x < width; ++x) {
        if (hooks.pumpEvents)
            hooks.pumpEvents();
        if (hooks.stopRequested && hooks.stopRequested())
            return false;
        for (int y = 0; y < height; ++y)
            destination.fillRect(x, y, x + 1, y + 1, CorrectColour(source.pixel(x, y), shifts));
        destination.refresh();
        if (hooks.progress)
            hooks.progress(100 * x / width);
    }
    return true;
}

} // namespace tintara
