#pragma once
// Nearest-entry lookup for a whole picture. The colour cube is cut into cells and each cell
// keeps only the entries that can be nearest somewhere inside it, in table order, so a lookup
// tries a few entries instead of the whole table and still gives what ClosestIndex gives.
#include "core/picture/colour_table.h"

#include <array>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tintara {

class PaletteLookup {
public:
    explicit PaletteLookup(const ColourTable& palette);

    int ClosestIndex(int red, int green, int blue) const
    {
        const int cell = ((blue >> kShift) * kCells + (green >> kShift)) * kCells + (red >> kShift);
        const uint32_t first = cellStart_[static_cast<size_t>(cell)];
        const uint32_t last = cellStart_[static_cast<size_t>(cell) + 1];
        // As in ClosestIndex, an entry at the largest distance of all (the opposite corner of the
        // cube) is never taken.
        int best = 765;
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

// Nearest-entry lookup for a table of at most 16 colours, without a branch: the key of entry i
// is 16 times its distance plus i - 1, the sum of one small table per channel, and the smallest
// key names the nearest entry and, among equals, the lowest index, as ClosestIndex does.
class SmallPaletteLookup {
public:
    static constexpr int kMaxEntries = 16;
    // palette.Count() must be at most kMaxEntries.
    explicit SmallPaletteLookup(const ColourTable& palette);

    int ClosestIndex(int red, int green, int blue) const
    {
        const Keys& r = red_[static_cast<size_t>(red)];
        const Keys& g = green_[static_cast<size_t>(green)];
        const Keys& b = blue_[static_cast<size_t>(blue)];
#if defined(__SSE2__)
        const auto at = [](const Keys& keys, int half) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(keys.data()) + half);
        };
        __m128i m = _mm_min_epi16(_mm_add_epi16(_mm_add_epi16(at(r, 0), at(g, 0)), at(b, 0)),
                                  _mm_add_epi16(_mm_add_epi16(at(r, 1), at(g, 1)), at(b, 1)));
        m = _mm_min_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
        m = _mm_min_epi16(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
        m = _mm_min_epi16(m, _mm_shufflelo_epi16(m, _MM_SHUFFLE(2, 3, 0, 1)));
        const int16_t best = static_cast<int16_t>(_mm_cvtsi128_si32(m));
#else
        int16_t best = static_cast<int16_t>(r[0] + g[0] + b[0]);
        for (size_t i = 1; i < kMaxEntries; ++i) {
            const int16_t key = static_cast<int16_t>(r[i] + g[i] + b[i]);
            best = key < best ? key : best;
        }
#endif
        // A distance of 765 is never taken (nor are the unused places, whose keys are larger):
        // then there is no nearest entry, and the answer is 0.
        return best < kFar ? (best & 15) + 1 : 0;
    }

private:
    static constexpr int16_t kFar = 765 * 16;
    using Keys = std::array<int16_t, kMaxEntries>;
    alignas(32) std::array<Keys, 256> red_;
    alignas(32) std::array<Keys, 256> green_;
    alignas(32) std::array<Keys, 256> blue_;
};

} // namespace tintara
