/*
 * Lays out a two-pane split: Init sets fraction and type before its Resize, which places the bar
 * and raises SplitRect; GetRect then cuts panes against that bar.
 */
#include "core/picture_browser/pane_split.h"

#include <cmath>

namespace tintara {

void PaneSplit::Init(const PreviewRectangle& rect, double fraction, int type)
{
    fraction_ = fraction;
    type_ = type;
    Resize(rect);
}

void PaneSplit::Resize(const PreviewRectangle& rect)
{
    rect_.Copy(rect);
    // The bar sits at a fraction of the right edge's coordinate, 100 below the top: Right 1000 and
    // 0.5 give a bar from 460 to 540.
    if (type_ == 1)
        bar_.SetRectWH(static_cast<int32_t>(std::floor(rect_.Right * fraction_ - 40)), rect_.Top, 80, rect_.Height());
    else
        bar_.SetRectWH(rect_.Left, static_cast<int32_t>(std::floor(rect_.Bottom * fraction_ - 40)), rect_.Right, 80);
    if (SplitRect)
        SplitRect(fraction_);
}

void PaneSplit::GetRect(int which, PreviewRectangle& pane) const
{
    if (type_ == 1) {
        // Any value other than 1 gives pane 2.
        if (which == 1)
            pane.SetRect(rect_.Left, rect_.Top, bar_.Left, rect_.Bottom);
        else
            pane.SetRect(bar_.Right, rect_.Top, rect_.Right, rect_.Bottom - 700);
    } else {
        if (which == 1)
            pane.SetRect(rect_.Left, rect_.Top, rect_.Right, bar_.Top);
        else
            pane.SetRect(rect_.Left, bar_.Bottom, rect_.Right, rect_.Bottom);
    }
}

} // namespace tintara
