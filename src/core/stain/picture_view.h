#pragma once
// The pixels of a picture read where they lie, whatever the layout of the buffer holding them: a
// pixel buffer (bottom-up rows of blue, green, red) and a 32-bit image (top-down rows of blue,
// green, red, alpha) are both seen this way without a copy.
#include "core/picture/pixel_buffer.h"
#include "core/picture/pixel_source.h"
#include "core/targets/selection_rect.h" // PixelRect: left and top included, width and height in pixels

#include <cstddef>
#include <cstdint>

namespace tintara {

struct PictureView {
    const uint8_t* topRow = nullptr; // the first byte of the picture's top row
    ptrdiff_t rowStride = 0;         // bytes from a row to the row below it (negative when bottom-up)
    int pixelStride = 3;             // bytes from a pixel to the next one to the right
    int width = 0;
    int height = 0;

    bool empty() const { return topRow == nullptr || width <= 0 || height <= 0; }
    // Blue at [0], green at [1], red at [2].
    const uint8_t* pixel(int x, int y) const { return topRow + y * rowStride + static_cast<ptrdiff_t>(x) * pixelStride; }
    const uint8_t* row(int y) const { return topRow + y * rowStride; }
    // The part of the picture inside rect (clipped to it); empty when nothing is left.
    PictureView part(const PixelRect& rect) const;
};

PictureView ViewOf(const PixelBuffer& buffer);

// rect clipped to a picture of width x height; its width or height is 0 when nothing is left.
PixelRect ClipRect(const PixelRect& rect, int width, int height);

// Copies any pixel source into a pixel buffer, for the measurement of pictures that are not held
// in a buffer of their own. False when the buffer cannot be made.
bool CopyToBuffer(const PixelSource& source, PixelBuffer& buffer);

} // namespace tintara
