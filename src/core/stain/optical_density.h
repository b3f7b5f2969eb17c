#pragma once
// Optical density and the white it is measured against. By Beer-Lambert a stain dims light
// exponentially with its amount, so the optical density of a channel,
//     OD_c = max(0, -log10(max(I_c, 1) / I0_c)),
// adds up over the stains of a pixel. I0 is the white: the brightness of the glass with no stain,
// 255 in every channel unless estimated from the picture or picked on it. The white only enters
// this formula; it never changes the picture.
#include "core/stain/picture_view.h"

#include <array>
#include <string>

namespace tintara {

struct StainWhite {
    double red = 255;
    double green = 255;
    double blue = 255;
    bool operator==(const StainWhite&) const = default;
};

// The optical density of every byte value of each channel, looked up per pixel.
class OpticalDensityTable {
public:
    explicit OpticalDensityTable(const StainWhite& white);
    // Channels in the order red, green, blue.
    float red(uint8_t v) const { return table_[0][v]; }
    float green(uint8_t v) const { return table_[1][v]; }
    float blue(uint8_t v) const { return table_[2][v]; }
    const std::array<float, 256>& channel(int c) const { return table_[static_cast<size_t>(c)]; }

private:
    std::array<std::array<float, 256>, 3> table_;
};

// One channel's optical density as the formula above gives it, in double precision.
double OpticalDensity(int value, double white);

// The white of a picture, per channel: the most frequent value above the channel's mean (the glass
// is the brightest common colour of a slide), the higher value on a tie. A channel with no value
// above its mean (a picture of one colour) gives that one value.
StainWhite EstimateWhite(const PictureView& picture);

// The same in parts, for a picture read a field at a time: the counts of each channel's values
// (red, green, blue) added up over the fields, then the white they give.
using ChannelCounts = std::array<std::array<long long, 256>, 3>;
void CountChannels(const PictureView& picture, ChannelCounts& counts);
StainWhite WhiteOfCounts(const ChannelCounts& counts);

// The white picked on a rectangle of glass: the median of each channel over its pixels (the mean of
// the two middle values for an even count). Refused, with the reason, when fewer than 25 pixels of
// the rectangle lie in the picture.
bool PickWhite(const PictureView& picture, const PixelRect& rect, StainWhite& white, std::string& error);

// A white is usable when each channel lies in 1..255; the reason otherwise.
bool CheckWhite(const StainWhite& white, std::string& error);

} // namespace tintara
