#pragma once
// A small colour table with nearest-colour lookup, indexed from 1.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tintara {

class ColourTable {
public:
    // The 16 standard colours.
    void Create16Colour();
    // The 125-colour cube of the levels 0, 64, 128, 192, 255 (blue outermost, red innermost),
    // padded with black to 256 entries.
    void CreateHalfTone();
    void Clear() { entries_.clear(); }

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // Components of entry index (1..Count); 0 for an index outside the table.
    int Red(int index) const { return component(index, 0); }
    int Green(int index) const { return component(index, 1); }
    int Blue(int index) const { return component(index, 2); }

    // The entry nearest to the colour by the sum of the channel differences: an exact match at
    // once, otherwise the lowest index among the nearest. 0 for an empty table.
    int ClosestIndex(int red, int green, int blue) const;

    void Add(int red, int green, int blue);

private:
    int component(int index, int channel) const
    {
        return index >= 1 && index <= Count() ? entries_[static_cast<std::size_t>(index - 1)][channel] : 0;
    }
    // red, green, blue, reserved (always 0)
    std::vector<std::array<uint8_t, 4>> entries_;
};

} // namespace tintara
