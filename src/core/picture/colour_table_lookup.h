#pragma once
// Nearest-entry lookup for a whole picture. The colour cube is cut into cells and each cell
// keeps only the entries that can be nearest somewhere inside it, in table order, so a lookup
// tries a few entries instead of the whole table and still gives what ClosestIndex gives.
#include "core/picture/colour_table.h"

#include <cstdint>
#include <vector>

namespace tintara {

class PaletteLookup {
public:
    explicit PaletteLookup(const cPalette& palette);

    int ClosestIndex(int red, int green, int blue) const
    {
        const int cell = ((blue >> kShift) * kCells + (green >> kShift)) * kCells + (red >> kShift);
        const uint32_t first = cellStart_[static_cast<size_t>(cell)];
        const uint32_t last = cellStart_[static_cast<size_t>(cell) + 1];
        int best = 765 + 1;
        int bestIndex = 0;
        for (uint32_t i = first; i < last; ++i) {
            const Entry& e = candidates_[i];
            const int d = abs(red - e.r) + abs(green - e.g) + abs(blue - e.b);
            if (d < best) {
                best = d;
                bestIndex = e.index;
            }
        }
        return bestIndex;
    }

private:
    static constexpr int kShift = 3;
    static constexpr int kCells = 256 >> kShift;
    static int abs(int v) { return v < 0 ? -v : v; }
    struct Entry {
        int16_t r, g, b;
        int16_t index;
    };
    std::vector<uint32_t> cellStart_;
    std::vector<Entry> candidates_;
};

} // namespace tintara
