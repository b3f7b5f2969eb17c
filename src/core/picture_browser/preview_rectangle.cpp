/*
 * Sets and places the preview rectangle: SetRectWH shifts it 100 down, MoveTo keeps the read sizes
 * as edge distances, Reposition anchors it to a corner or the centre of outer, and SetControlRect
 * offsets it for the control.
 */
#include "core/picture_browser/preview_rectangle.h"

#include "core/base/numbers.h"

#include <algorithm>

namespace tintara {

void PreviewRectangle::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
}

void PreviewRectangle::SetRectWH(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // Top 0 and height 400 give Top 100 and Bottom 500, so Height() reads 300.
    SetRect(left, top + 100, left + width, top + height + 100);
}

void PreviewRectangle::MoveTo(int32_t x, int32_t y)
{
    // The read sizes become the new edge distances, so afterwards Width() and Height() read 30 and
    // 100 less: 500 × 400 becomes 470 × 300.
    const int32_t w = Width();
    const int32_t h = Height();
    SetRect(x, y, x + w, y + h);
}

void PreviewRectangle::FitToWindow(double scaleLeft, double scaleTop, double scaleWidth, double scaleHeight)
{
    SetRect(static_cast<int32_t>(roundHalfEven(scaleLeft)), static_cast<int32_t>(roundHalfEven(scaleTop)),
            static_cast<int32_t>(roundHalfEven(scaleWidth)), static_cast<int32_t>(roundHalfEven(scaleHeight)));
}

void PreviewRectangle::Reposition(int position, const PreviewRectangle& outer)
{
    switch (position) {
    case 1:
        MoveTo(outer.Left, outer.Top);
        break;
    case 2:
        MoveTo(outer.Right - Width(), outer.Top);
        break;
    case 3:
        MoveTo(outer.Left, outer.Bottom - Height());
        break;
    case 4:
        MoveTo(outer.Right - Width(), outer.Bottom - Height());
        break;
    case 5:
        // Outer left 0 reading width 800 and this rectangle reading 770 give left 15.
        MoveTo(static_cast<int32_t>(roundHalfEven(outer.Left + (outer.Width() - Width()) / 2.0)),
               static_cast<int32_t>(roundHalfEven(outer.Top + (outer.Height() - Height()) / 2.0 + 500)));
        break;
    default:
        break;
    }
}

ControlRect PreviewRectangle::SetControlRect() const
{
    return ControlRect{Left + 80, Top - 300, std::max(Width(), 0), std::max(Height(), 0)};
}

} // namespace tintara
