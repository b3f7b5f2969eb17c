/*
 * Finds the browser's preview box by splitting the window twice, then shrinks a picture's
 * rectangle until it fits that box and centres it there; PreviewControlRect turns the result into
 * the control's place.
 */
#include "core/picture_browser/preview_layout.h"

#include "core/base/numbers.h"
#include "core/picture_browser/pane_split.h"

#include <cmath>

namespace tintara {

PreviewRectangle PreviewBox(int innerWidth, int innerHeight)
{
    PreviewRectangle window;
    window.FitToWindow(0, 0, innerWidth, innerHeight);
    // The box is the lower pane of the window's left pane, both split at half.
    PaneSplit splitter;
    splitter.Init(window, 0.5, 1);
    PreviewRectangle left;
    splitter.GetRect(1, left);
    PaneSplit lowerSplit;
    lowerSplit.Init(left, 0.5, 2);
    PreviewRectangle box;
    lowerSplit.GetRect(2, box);
    return box;
}

PreviewRectangle FitPreview(const PreviewRectangle& box, int pictureWidth, int pictureHeight)
{
    PreviewRectangle r;
    r.SetRectWH(0, 0, pictureWidth, pictureHeight);
    // An empty or negative picture comes back unfitted and unplaced.
    if (r.Height() <= 0 || r.Width() <= 0)
        return r;
    const double ratio = static_cast<double>(r.Height()) / r.Width();
    // Each pass brings one side within the box; two passes always suffice, the bound only guards
    // against a box too small to hold anything.
    for (int pass = 0; pass < 8 && (r.Width() > box.Width() || r.Height() > box.Height()); ++pass) {
        // A picture reading 1000 × 500 in a box reading 800 × 1000 takes width 800 and a floored
        // height of 400, which then read 770 × 300, so the loop ends after one pass.
        if (box.Width() < r.Width() || r.Height() < box.Height()) {
            const bool round = r.Width() < box.Width() || box.Height() < r.Height();
            const double h = box.Width() * ratio;
            r.SetWidth(box.Width());
            r.SetHeight(static_cast<int32_t>(round ? roundHalfEven(h) : std::floor(h)));
        } else {
            r.SetWidth(static_cast<int32_t>(std::floor(box.Height() / ratio)));
            r.SetHeight(box.Height());
        }
    }
    r.Reposition(5, box);
    return r;
}

ControlRect PreviewControlRect(const PreviewRectangle& box, int pictureWidth, int pictureHeight)
{
    return FitPreview(box, pictureWidth, pictureHeight).SetControlRect();
}

} // namespace tintara
