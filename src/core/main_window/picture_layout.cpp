#include "core/main_window/picture_layout.h"

#include "core/base/numbers.h"

#include <algorithm>

namespace tintara {

void ViewportForPicture(int clientWidth, int clientHeight, int& width, int& height)
{
    height = std::max(clientHeight, 85) - 70;
    width = std::max(clientWidth, 85) - 21;
}

void ArrangeScrollBars(const PictureLayoutInput& in, int viewWidth, int viewHeight, PictureLayout& out)
{
    ScrollBarGeometry& v = out.vScroll;
    ScrollBarGeometry& h = out.hScroll;
    v.left = in.clientWidth - kScrollBarThickness;
    v.top = kViewportTop;
    v.width = kScrollBarThickness;
    v.height = std::max(in.clientHeight, 85) - 69;
    h.left = 0;
    h.top = in.clientHeight - 30;
    h.width = in.clientWidth - 197;
    h.height = kHScrollHeight;
    out.cornerLeft = v.left;
    out.cornerTop = h.top;

    h.max = static_cast<int>(roundHalfEven(in.pictureWidth - viewWidth));
    h.smallChange = in.twipsPerPixelX;
    h.largeChange = viewWidth / 3;
    if (h.largeChange == 0)
        h.largeChange = h.smallChange;
    v.max = static_cast<int>(roundHalfEven(in.pictureHeight - viewHeight));
    v.smallChange = in.twipsPerPixelY;
    v.largeChange = viewHeight / 3;
    if (v.largeChange == 0)
        v.largeChange = v.smallChange;

    if (in.minimized) {
        h.visible = in.hBarWasVisible;
        v.visible = in.vBarWasVisible;
    } else {
        h.visible = !(viewWidth > in.pictureWidth + 5);
        v.visible = !(viewHeight > in.pictureHeight + 5);
    }
    out.cornerVisible = h.visible && v.visible;
    if (h.visible && !v.visible)
        h.width += kScrollBarThickness;
}

PictureLayout RedrawLayout(const PictureLayoutInput& in)
{
    PictureLayout out;
    out.toolStripTop = -4;
    out.toolStripWidth = in.clientWidth - 102;
    out.statusPanelWidths[0] = std::max(in.clientWidth, 250) - 280;
    if (out.statusPanelWidths[0] < 0)
        out.statusPanelWidths[0] = 1;
    if (in.pictureLoaded) {
        ViewportForPicture(in.clientWidth, in.clientHeight, out.viewWidth, out.viewHeight);
    } else {
        out.viewHeight = std::max(in.clientHeight, 85) - 97 + 2 * kScrollBarThickness;
        out.viewWidth = std::max(in.clientWidth, 85) - 47 + 2 * kHScrollHeight;
    }
    ArrangeScrollBars(in, out.viewWidth, out.viewHeight, out);
    out.sizeLabelTop = out.hScroll.top + 2;
    out.sizeLabelLeft = out.hScroll.width + 6;
    return out;
}

int ScrollBack(int value) { return value <= 9 ? 0 : value - 10; }

int ScrollOn(int value, int max, bool enabled)
{
    if (!enabled)
        return value;
    return std::min(value + 10, max);
}

int CentredTopTwips(int screenHeight, int windowHeight)
{
    const int half = (screenHeight - windowHeight) / 2;
    return half <= 1463 ? half + 400 : half;
}

int CentredLeftTwips(int screenWidth, int sortWindowWidth, int windowWidth)
{
    return (screenWidth - sortWindowWidth - windowWidth - 150) / 2;
}

} // namespace tintara
