#include "core/targets/selection_rect.h"

#include <cmath>
#include <cstdlib>

namespace tintara {

namespace {
int wholePart(double v) { return static_cast<int>(std::floor(v)); }
} // namespace

void SelectionRect::press(double x, double y)
{
    const int X = wholePart(x);
    const int Y = wholePart(y);
    if (strictlyInside(X, Y)) {
        originX = X;
        originY = Y;
        currentX = X + 1;
        currentY = Y + 1;
        moving_ = true;
        return;
    }
    left = X;
    top = Y;
    right = X + 1;
    bottom = Y + 1;
    width = 1;
    height = 1;
    drawing_ = true;
}

void SelectionRect::drag(double x, double y)
{
    const int X = wholePart(x);
    const int Y = wholePart(y);
    if (moving_) {
        currentX = X;
        currentY = Y;
        return;
    }
    if (!drawing_)
        return;
    if (std::abs(X - left) < std::abs(X - right))
        left = X;
    else
        right = X;
    if (std::abs(Y - top) < std::abs(Y - bottom))
        top = Y;
    else
        bottom = Y;
    width = std::abs(right - left);
    height = std::abs(bottom - top);
}

void SelectionRect::release()
{
    if (moving_) {
        left += currentX - originX;
        right += currentX - originX;
        top += currentY - originY;
        bottom += currentY - originY;
        originX = originY = currentX = currentY = 0;
        width = right - left;
        height = bottom - top;
    }
    moving_ = false;
    drawing_ = false;
}

PixelRect SelectionRect::box() const
{
    if (moving_)
        return {left + currentX - originX, top + currentY - originY, width, height};
    return {left, top, width, height};
}

} // namespace tintara
