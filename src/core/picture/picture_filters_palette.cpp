#include "core/picture/picture_filters.h"

#include "core/picture/colour_table_lookup.h"
#include "core/base/numbers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tintara {

namespace {

// Columns are handled in strips, and inside a strip row by row, so that memory is read in
// order; progress is still reported column by column.
constexpr int kStripColumns = 256;

// One pixel's share of an error, blue, green, red.
struct Share {
    int b = 0, g = 0, r = 0;
};

inline int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

bool fits(const cDIBSection& source, const cDIBSection& destination)
{
    return !source.IsEmpty() && source.Width() == destination.Width() && source.Height() == destination.Height();
}

void reportColumns(ProgressSink* owner, int x0, int x1, int n)
{
    if (!owner)
        return;
    for (int x = x0; x < x1; ++x) {
        const double value = 3.0 * x / (n + 30) * 100;
        owner->setProgressValue(value);
        owner->setProgressText(ProgressText(roundHalfEven(value)));
    }
}

void reportEnd(ProgressSink* owner)
{
    if (!owner)
        return;
    owner->setProgressValue(100);
    owner->setProgressText(ProgressText(100));
}

// The colour of every table index, blue, green, red; index 0 (no nearest entry) is black, as the
// table's components outside it are.
std::vector<std::array<uint8_t, 3>> coloursOf(const cPalette& palette)
{
    std::vector<std::array<uint8_t, 3>> colours(static_cast<size_t>(palette.Count()) + 1);
    for (int k = 0; k <= palette.Count(); ++k)
        colours[static_cast<size_t>(k)] = {static_cast<uint8_t>(palette.Blue(k)), static_cast<uint8_t>(palette.Green(k)),
                                           static_cast<uint8_t>(palette.Red(k))};
    return colours;
}

// Where the errors go: a pixel's error reaches its right neighbour and the pixel above it, but
// only pixels of the inner columns 1 .. width - 2 receive any, so the first and last columns
// keep their own colours. A pixel first gets its left neighbour's share, then the one from
// below, each sum clamped; walking a strip row by row keeps that order, with the share from
// below waiting in fromBelow (one per column of the strip) and the share into the strip's first
// column, from the strip before, in fromLeft (one per row).
template <typename Lookup>
void diffuseStrip(const Lookup& lookup, const std::array<uint8_t, 3>* colours, const uint8_t* src, uint8_t* dst,
                  int stride, int width, int height, int x0, int x1, Share* fromBelow, Share* fromLeft)
{
    const int end = std::min(x1, width - 1); // the last column is done apart, it takes no share
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = src + static_cast<size_t>(y) * stride + 3 * x0;
        uint8_t* q = dst + static_cast<size_t>(y) * stride + 3 * x0;
        int lb = fromLeft[y].b, lg = fromLeft[y].g, lr = fromLeft[y].r;
        Share* below = fromBelow;
        for (int x = x0; x < end; ++x, p += 3, q += 3, ++below) {
            const int b = clamp255(clamp255(p[0] + lb) + below->b);
            const int g = clamp255(clamp255(p[1] + lg) + below->g);
            const int r = clamp255(clamp255(p[2] + lr) + below->r);
            const std::array<uint8_t, 3>& c = colours[lookup.ClosestIndex(r, g, b)];
            q[0] = c[0];
            q[1] = c[1];
            q[2] = c[2];
            const int eb = b - c[0], eg = g - c[1], er = r - c[2];
            // An error of 3 or less in all goes nowhere.
            const int keep = std::abs(eb) + std::abs(eg) + std::abs(er) > 3 ? -1 : 0;
            lb = ((eb * 7) / 16) & keep;
            lg = ((eg * 7) / 16) & keep;
            lr = ((er * 7) / 16) & keep;
            below->b = (eb / 4) & keep;
            below->g = (eg / 4) & keep;
            below->r = (er / 4) & keep;
        }
        // The first column passes nothing upward.
        if (x0 == 0 && end > 0)
            fromBelow[0] = Share{};
        fromLeft[y] = Share{lb, lg, lr};
        if (x1 == width) {
            const uint8_t* last = src + static_cast<size_t>(y) * stride + 3 * (width - 1);
            const std::array<uint8_t, 3>& c = colours[lookup.ClosestIndex(last[2], last[1], last[0])];
            std::memcpy(dst + static_cast<size_t>(y) * stride + 3 * (width - 1), c.data(), 3);
        }
    }
}

template <typename Lookup>
void nearestStrip(const Lookup& lookup, const std::array<uint8_t, 3>* colours, const uint8_t* src, uint8_t* dst,
                  int stride, int height, int x0, int x1)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = src + static_cast<size_t>(y) * stride + 3 * x0;
        uint8_t* q = dst + static_cast<size_t>(y) * stride + 3 * x0;
        for (int x = x0; x < x1; ++x, p += 3, q += 3)
            std::memcpy(q, colours[lookup.ClosestIndex(p[2], p[1], p[0])].data(), 3);
    }
}

template <typename Lookup>
void applyWith(const Lookup& lookup, cDIBSection& source, cDIBSection& destination, const cPalette& palette,
               bool diffuse, ProgressSink* owner)
{
    const int width = source.Width();
    const int height = source.Height();
    const int stride = source.BytesPerScanLine();
    const uint8_t* const src = source.DIBSectionBitsPtr();
    uint8_t* const dst = destination.DIBSectionBitsPtr();
    const auto colours = coloursOf(palette);
    std::vector<Share> fromBelow(static_cast<size_t>(kStripColumns));
    std::vector<Share> fromLeft(diffuse ? static_cast<size_t>(height) : 0);
    for (int x0 = 0; x0 < width; x0 += kStripColumns) {
        const int x1 = std::min(width, x0 + kStripColumns);
        if (diffuse) {
            std::fill(fromBelow.begin(), fromBelow.end(), Share{});
            diffuseStrip(lookup, colours.data(), src, dst, stride, width, height, x0, x1, fromBelow.data(),
                         fromLeft.data());
        } else {
            nearestStrip(lookup, colours.data(), src, dst, stride, height, x0, x1);
        }
        reportColumns(owner, x0, x1, 3 * (width - 1));
    }
    reportEnd(owner);
    std::memcpy(source.DIBSectionBitsPtr(), dst, static_cast<size_t>(stride) * static_cast<size_t>(height));
}

} // namespace

void cColourReduceDIB::ApplyPalette(cDIBSection& source, cDIBSection& destination, const cPalette& palette,
                                    bool diffuse, ProgressSink* owner)
{
    if (!fits(source, destination))
        return;
    if (palette.Count() <= SmallPaletteLookup::kMaxEntries) {
        // About 25 KB of tables: on the heap, not on the stack.
        const auto lookup = std::make_unique<SmallPaletteLookup>(palette);
        applyWith(*lookup, source, destination, palette, diffuse, owner);
    } else {
        applyWith(PaletteLookup(palette), source, destination, palette, diffuse, owner);
    }
}

void cColourReduceDIB::ApplyPalettePlain(cDIBSection& source, cDIBSection& destination, const cPalette& palette,
                                         bool diffuse, ProgressSink* owner)
{
    if (!fits(source, destination))
        return;
    const int width = source.Width();
    const int height = source.Height();
    const int stride = source.BytesPerScanLine();
    const int n = 3 * (width - 1); // byte offset of the last column
    const auto addShare = [](uint8_t* channel, int error, int parts) {
        *channel = static_cast<uint8_t>(clampChannel(*channel + intDiv(error * parts, 16)));
    };
    for (int x = 0; x < width; ++x) {
        const int offset = 3 * x;
        for (int y = 0; y < height; ++y) {
            uint8_t* p = source.StorageRow(y) + offset;
            uint8_t* q = destination.StorageRow(y) + offset;
            const int k = palette.ClosestIndex(p[2], p[1], p[0]);
            q[0] = static_cast<uint8_t>(palette.Blue(k));
            q[1] = static_cast<uint8_t>(palette.Green(k));
            q[2] = static_cast<uint8_t>(palette.Red(k));
            if (!diffuse)
                continue;
            const int e[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
            if (std::abs(e[0]) + std::abs(e[1]) + std::abs(e[2]) <= 3)
                continue;
            for (int c = 0; c < 3; ++c) {
                if (offset < n - 3)
                    addShare(p + 3 + c, e[c], 7);
                if (y < height - 1) {
                    // The three pixels above, the diagonal ones with no weight; a pixel at byte
                    // offset 0 or n or beyond is left out.
                    const int weights[3] = {0, 4, 0};
                    for (int d = -1; d <= 1; ++d) {
                        const int at = offset + 3 * d;
                        if (at > 0 && at < n)
                            addShare(p + stride + 3 * d + c, e[c], weights[d + 1]);
                    }
                }
            }
        }
        reportColumns(owner, x, x + 1, n);
    }
    reportEnd(owner);
    std::memcpy(source.DIBSectionBitsPtr(), destination.DIBSectionBitsPtr(),
                static_cast<size_t>(stride) * static_cast<size_t>(height));
}

} // namespace tintara
