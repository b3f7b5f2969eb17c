#pragma once
// A split of a rectangle into two panes by a bar 80 units thick: type 1 a vertical bar, type 2 a
// horizontal one, at the given fraction of the rectangle.
#include "core/picture_browser/preview_rectangle.h"

#include <functional>

namespace tintara {

class PaneSplit {
public:
    void Init(const PreviewRectangle& rect, double fraction, int type);
    void Resize(const PreviewRectangle& rect);
    // Pane 1 (left or top) or 2 (right or bottom) into pane.
    void GetRect(int which, PreviewRectangle& pane) const;

    const PreviewRectangle& bar() const { return bar_; }
    // Raised after every layout with the fraction.
    std::function<void(double)> SplitRect;

private:
    PreviewRectangle rect_;
    PreviewRectangle bar_;
    double fraction_ = 0.5;
    int type_ = 1;
};

} // namespace tintara
