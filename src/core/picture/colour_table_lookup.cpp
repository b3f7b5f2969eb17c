#include "core/picture/colour_table_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace tintara {

namespace {
// Smallest and largest distance from value to the channel interval lo..hi.
int nearestTo(int value, int lo, int hi) { return value < lo ? lo - value : value > hi ? value - hi : 0; }
int farthestFrom(int value, int lo, int hi) { return std::max(std::abs(value - lo), std::abs(value - hi)); }
} // namespace

PaletteLookup::PaletteLookup(const ColourTable& palette)
{
    const int count = palette.Count();
    const int cellSize = 1 << kShift;
    cellStart_.reserve(static_cast<size_t>(kCells * kCells * kCells) + 1);
    std::vector<int> nearest(static_cast<size_t>(count));
    for (int b = 0; b < kCells; ++b)
        for (int g = 0; g < kCells; ++g)
            for (int r = 0; r < kCells; ++r) {
                cellStart_.push_back(static_cast<uint32_t>(candidates_.size()));
                const int lo[3] = {r * cellSize, g * cellSize, b * cellSize};
                // Whatever colour of the cell is asked, some entry lies within the smallest of
                // the entries' largest distances; an entry whose smallest distance exceeds it
                // can never be nearest, not even in a tie.
                int bound = 765 + 1;
                for (int i = 1; i <= count; ++i) {
                    const int c[3] = {palette.Red(i), palette.Green(i), palette.Blue(i)};
                    int farthest = 0, near = 0;
                    for (int k = 0; k < 3; ++k) {
                        farthest += farthestFrom(c[k], lo[k], lo[k] + cellSize - 1);
                        near += nearestTo(c[k], lo[k], lo[k] + cellSize - 1);
                    }
                    nearest[static_cast<size_t>(i - 1)] = near;
                    bound = std::min(bound, farthest);
                }
                for (int i = 1; i <= count; ++i)
                    if (nearest[static_cast<size_t>(i - 1)] <= bound)
                        candidates_.push_back({static_cast<int16_t>(palette.Red(i)), static_cast<int16_t>(palette.Green(i)),
                                               static_cast<int16_t>(palette.Blue(i)), static_cast<int16_t>(i)});
            }
    cellStart_.push_back(static_cast<uint32_t>(candidates_.size()));
}

SmallPaletteLookup::SmallPaletteLookup(const ColourTable& palette)
{
    // An unused place gets a third of a key above every real one in each channel.
    constexpr int16_t kUnused = (kFar + 48) / 3;
    const int count = std::min(palette.Count(), kMaxEntries);
    for (int v = 0; v < 256; ++v)
        for (int i = 0; i < kMaxEntries; ++i) {
            const auto at = static_cast<size_t>(i);
            Keys& r = red_[static_cast<size_t>(v)];
            Keys& g = green_[static_cast<size_t>(v)];
            Keys& b = blue_[static_cast<size_t>(v)];
            if (i >= count) {
                r[at] = g[at] = b[at] = kUnused;
                continue;
            }
            r[at] = static_cast<int16_t>(16 * std::abs(v - palette.Red(i + 1)));
            g[at] = static_cast<int16_t>(16 * std::abs(v - palette.Green(i + 1)));
            b[at] = static_cast<int16_t>(16 * std::abs(v - palette.Blue(i + 1)) + i);
        }
}

} // namespace tintara
