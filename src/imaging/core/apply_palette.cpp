#include "imaging/core/cColourReduceDIB.h"

#include "shell/core/numbers.h"

#include <cstdlib>
#include <cstring>

namespace tintara {

namespace {
void addError(uint8_t* pixel, const int error[3], int parts)
{
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<uint8_t>(clampChannel(pixel[c] + intDiv(error[c] * parts, 16)));
}
} // namespace

void cColourReduceDIB::ApplyPalette(cDIBSection& source, cDIBSection& destination, const cPalette& palette,
                                    bool diffuse, ProgressSink* owner)
{
    if (source.IsEmpty() || source.Width() != destination.Width() || source.Height() != destination.Height())
        return;
    const int width = source.Width();
    const int height = source.Height();
    const int stride = source.BytesPerScanLine();
    const int n = 3 * (width - 1); // byte offset of the last column
    uint8_t* const src = source.DIBSectionBitsPtr();
    uint8_t* const dst = destination.DIBSectionBitsPtr();
    // Columns left to right and, inside a column, storage rows upward: the error of a pixel
    // reaches its right neighbour in a later column and the pixel above it next.
    for (int x = 0; x < width; ++x) {
        const int offset = 3 * x;
        for (int y = 0; y < height; ++y) {
            uint8_t* p = src + static_cast<size_t>(y) * stride + offset;
            uint8_t* q = dst + static_cast<size_t>(y) * stride + offset;
            const int k = palette.ClosestIndex(p[2], p[1], p[0]);
            q[0] = static_cast<uint8_t>(palette.Blue(k));
            q[1] = static_cast<uint8_t>(palette.Green(k));
            q[2] = static_cast<uint8_t>(palette.Red(k));
            if (!diffuse)
                continue;
            const int error[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
            if (std::abs(error[0]) + std::abs(error[1]) + std::abs(error[2]) <= 3)
                continue;
            if (offset < n - 3)
                addError(p + 3, error, 7);
            // Of the three pixels above only the middle one gets a share; the diagonal ones get
            // none, and the first and last columns none at all.
            if (y < height - 1 && offset > 0 && offset < n)
                addError(p + stride, error, 4);
        }
        if (owner) {
            const double value = 3.0 * x / (n + 30) * 100;
            owner->setProgressValue(value);
            owner->setProgressText(ProgressText(roundHalfEven(value)));
        }
    }
    if (owner) {
        owner->setProgressValue(100);
        owner->setProgressText(ProgressText(100));
    }
    std::memcpy(src, dst, static_cast<size_t>(stride) * static_cast<size_t>(height));
}

} // namespace tintara
