#pragma once
// Anything pixels can be read from in picture coordinates (x to the right, y down, 0-based).
// A position outside the picture reads as -1, which splits to white.
#include "core/base/numbers.h"

namespace tintara {

class PixelSource {
public:
    virtual ~PixelSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual ColorValue pixel(int x, int y) const = 0;
};

} // namespace tintara
