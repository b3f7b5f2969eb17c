#pragma once
// A small picture made from the front of a fuzz input: a size up to 48 x 48 and a few discs of
// input-chosen colours on an input-chosen ground, so detection and the analysis meet objects.
#include "core/picture/pixel_buffer.h"
#include "fuzz_support.h"

namespace tintara::fuzz {

inline void makePicture(Bytes& in, PixelBuffer& picture)
{
    const int width = in.between(1, 48), height = in.between(1, 48);
    picture.Create(width, height);
    const ColorValue ground = in.word() & 0xFFFFFF;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.SetPixel(x, y, ground);
    const int discs = in.between(0, 6);
    for (int d = 0; d < discs; ++d) {
        const int cx = in.between(0, width - 1), cy = in.between(0, height - 1), r = in.between(1, 12);
        const ColorValue colour = in.word() & 0xFFFFFF;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if (x >= 0 && y >= 0 && x < width && y < height && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    picture.SetPixel(x, y, colour);
    }
}

} // namespace tintara::fuzz
