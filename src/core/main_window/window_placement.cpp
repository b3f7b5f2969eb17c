#include "core/main_window/window_placement.h"

#include <algorithm>
#include <cmath>

namespace tintara {

namespace {
// Far beyond any screen, and far from the limits of int once added to another such value.
constexpr double kFarAway = 1'000'000;
} // namespace

int StoredTwipsToPixels(double twips, int twipsPerPixel)
{
    if (!std::isfinite(twips) || twipsPerPixel <= 0)
        return 0;
    const double pixels = std::trunc(twips / twipsPerPixel);
    return static_cast<int>(std::clamp(pixels, -kFarAway, kFarAway));
}

WindowRect FitWindowToArea(const WindowRect& stored, const WindowRect& area)
{
    const auto fitSide = [](int side, int available) {
        available = std::max(available, 1);
        return std::clamp(side, std::min(kMinWindowSide, available), available);
    };
    const auto fitStart = [](int start, int side, int areaStart, int available) {
        return std::clamp(start, areaStart, areaStart + std::max(available - side, 0));
    };
    WindowRect fitted;
    fitted.width = fitSide(stored.width, area.width);
    fitted.height = fitSide(stored.height, area.height);
    fitted.left = fitStart(stored.left, fitted.width, area.left, area.width);
    fitted.top = fitStart(stored.top, fitted.height, area.top, area.height);
    return fitted;
}

} // namespace tintara
