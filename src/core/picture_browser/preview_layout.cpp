#include "core/picture_browser/preview_layout.h"

#include "core/base/numbers.h"
#include "core/picture_browser/pane_split.h"

#include <cmath>

namespace tintara {

CRect PreviewBox(int innerWidth, int innerHeight)
{
    CRect window;
    window.GetFormRect(0, 0, innerWidth, innerHeight);
    CSplitter splitter;
    splitter.Init(window, 0.5, 1);
    CRect left;
    splitter.GetRect(1, left);
    CSplitter subSplitter;
    subSplitter.Init(left, 0.5, 2);
    CRect box;
    subSplitter.GetRect(2, box);
    return box;
}

CRect FitPreview(const CRect& box, int pictureWidth, int pictureHeight)
{
    CRect r;
    r.SetRectWH(0, 0, pictureWidth, pictureHeight);
    if (r.Height() <= 0 || r.Width() <= 0)
        return r;
    const double ratio = static_cast<double>(r.Height()) / r.Width();
    // Each pass brings one side within the box; two passes always suffice, the bound only guards
    // against a box too small to hold anything.
    for (int pass = 0; pass < 8 && (r.Width() > box.Width() || r.Height() > box.Height()); ++pass) {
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

ControlRect PreviewControlRect(const CRect& box, int pictureWidth, int pictureHeight)
{
    return FitPreview(box, pictureWidth, pictureHeight).SetControlRect();
}

} // namespace tintara
