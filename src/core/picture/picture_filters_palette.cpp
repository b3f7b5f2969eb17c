#include "core/picture/picture_filters.h"

#include "core/picture/colour_table_lookup.h"
#include "core/base/numbers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tintara {

namespace {

// Columns are handled in strips, and inside a strip row by row, so that memory is read in
// order; progress is still reported column by column.
constexpr int kStripColumns = 256;

using Error = std::array<int, 3>;

void addShare(uint8_t* pixel, const Error& share)
{
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<uint8_t>(clampChannel(pixel[c] + share[static_cast<size_t>(c)]));
}

Error share(const Error& error, int parts)
{
    return {static_cast<int>(intDiv(error[0] * parts, 16)), static_cast<int>(intDiv(error[1] * parts, 16)),
            static_cast<int>(intDiv(error[2] * parts, 16))};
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
    const PaletteLookup lookup(palette);
    // The picture is walked column by column, left to right, and each column from storage row 0
    // upward. A pixel's error goes to its right neighbour (in a later column) and to the pixel
    // above it (next in the same column); the pixel above thus gets its left neighbour's share
    // first and then the one from below. Walking a strip row by row keeps that order when the
    // share from below waits in `fromBelow` until its pixel comes up.
    std::vector<Error> fromBelow(static_cast<size_t>(kStripColumns));
    for (int x0 = 0; x0 < width; x0 += kStripColumns) {
        const int x1 = std::min(width, x0 + kStripColumns);
        std::fill(fromBelow.begin(), fromBelow.end(), Error{0, 0, 0});
        for (int y = 0; y < height; ++y) {
            uint8_t* const srcRow = src + static_cast<size_t>(y) * stride;
            uint8_t* const dstRow = dst + static_cast<size_t>(y) * stride;
            for (int x = x0; x < x1; ++x) {
                const int offset = 3 * x;
                uint8_t* p = srcRow + offset;
                uint8_t* q = dstRow + offset;
                Error& below = fromBelow[static_cast<size_t>(x - x0)];
                if (diffuse) {
                    addShare(p, below);
                    below = {0, 0, 0};
                }
                const int k = lookup.ClosestIndex(p[2], p[1], p[0]);
                q[0] = static_cast<uint8_t>(palette.Blue(k));
                q[1] = static_cast<uint8_t>(palette.Green(k));
                q[2] = static_cast<uint8_t>(palette.Red(k));
                if (!diffuse)
                    continue;
                const Error error = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
                if (std::abs(error[0]) + std::abs(error[1]) + std::abs(error[2]) <= 3)
                    continue;
                if (offset < n - 3)
                    addShare(p + 3, share(error, 7));
                // Of the three pixels above only the middle one gets a share; the diagonal
                // ones get none, and the first and last columns none at all.
                if (y < height - 1 && offset > 0 && offset < n)
                    below = share(error, 4);
            }
        }
        if (owner)
            for (int x = x0; x < x1; ++x) {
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
