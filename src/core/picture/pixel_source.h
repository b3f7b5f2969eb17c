#pragma once
// Anything pixels can be read from in picture coordinates (x to the right, y down, 0-based).
// A position outside the picture reads as -1, which splits to white.
#include "core/base/numbers.h"

#include <cstdint>

namespace tintara {

class PixelSource {
public:
    virtual ~PixelSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual ColorValue pixel(int x, int y) const = 0;
    // Row y (0 <= y < height()) as one 32-bit word per pixel, red in bits 16-23, green in 8-15 and
    // blue in 0-7, for a reader going along the row without a call per pixel: pixel(x, y) of a
    // place inside is the colour of those channels. Nothing when the source does not hold its
    // pixels so; they are then read one by one.
    virtual const std::uint32_t* packedRow(int) const { return nullptr; }
};

} // namespace tintara
