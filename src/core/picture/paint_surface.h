#pragma once
// Something rectangles can be painted on: the colour map's picture, a pixel buffer, or a
// recording fake in tests. Keeping the painter behind this lets the colour map window and the
// report builder share one painter without either knowing how the other draws.
#include "core/base/numbers.h"

namespace tintara {

class PaintSurface {
public:
    virtual ~PaintSurface() = default;
    // Fills the pixels left <= x < right, top <= y < bottom (picture coordinates) with colour.
    virtual void fillRect(int left, int top, int right, int bottom, ColorValue colour) = 0;
    // Makes what was painted visible; a surface that shows its pixels at once does nothing.
    virtual void refresh() {}
};

} // namespace tintara
