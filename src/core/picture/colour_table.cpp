#include "core/picture/colour_table.h"

#include <cstdlib>

namespace tintara {

void ColourTable::Add(int red, int green, int blue)
{
    entries_.push_back({static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue), 0});
}

void ColourTable::Create16Colour()
{
    static constexpr uint8_t kColours[16][3] = {
        {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    entries_.clear();
    for (const auto& c : kColours)
        Add(c[0], c[1], c[2]);
}

void ColourTable::CreateHalfTone()
{
    int levels[5];
    for (int i = 0; i < 5; ++i)
        levels[i] = i * 64 == 256 ? 255 : i * 64;
    entries_.clear();
    for (int b = 0; b < 5; ++b)
        for (int g = 0; g < 5; ++g)
            for (int r = 0; r < 5; ++r)
                Add(levels[r], levels[g], levels[b]);
    while (Count() < 256)
        Add(0, 0, 0);
}

int ColourTable::ClosestIndex(int red, int green, int blue) const
{
    int best = 255 + 255 + 255;
    int bestIndex = 0;
    for (int i = 1; i <= Count(); ++i) {
        const auto& e = entries_[static_cast<size_t>(i - 1)];
        if (e[0] == red && e[1] == green && e[2] == blue)
            return i;
        const int d = std::abs(red - e[0]) + std::abs(green - e[1]) + std::abs(blue - e[2]);
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

} // namespace tintara
