#pragma once
// The amount of each stain at each pixel: colour deconvolution of the pixel's optical densities,
// C = OD M^-1, for the three rows of a stain matrix (the set's stains, and the residual for a set
// of two). Amounts are not clipped at zero: noise on glass gives small amounts of either sign,
// which cancel in a mean over many pixels instead of adding up.
#include "core/stain/optical_density.h"
#include "core/stain/picture_view.h"
#include "core/stain/stain_set.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tintara {

// The amounts of one pixel, from its bytes, in single precision: each channel value's share of
// each amount is looked up, so a pixel costs nine look-ups and six additions.
class StainConverter {
public:
    StainConverter(const StainWhite& white, const StainMatrix& matrix);
    std::array<float, 3> amounts(uint8_t red, uint8_t green, uint8_t blue) const
    {
        return {share_[0][0][red] + share_[1][0][green] + share_[2][0][blue],
                share_[0][1][red] + share_[1][1][green] + share_[2][1][blue],
                share_[0][2][red] + share_[1][2][green] + share_[2][2][blue]};
    }
    // The same for a pixel of a view (blue, green, red bytes).
    std::array<float, 3> amountsAt(const uint8_t* pixel) const { return amounts(pixel[2], pixel[1], pixel[0]); }

private:
    // share_[channel][stain][value] = OD_channel(value) * inverse[channel][stain]
    std::array<std::array<std::array<float, 256>, 3>, 3> share_;
};

// The amounts of a whole picture: one plane per row of the stain matrix, rows top-down.
struct StainPlanes {
    int width = 0;
    int height = 0;
    std::array<std::vector<float>, 3> amount;

    float at(int stain, int x, int y) const
    {
        return amount[static_cast<size_t>(stain)][static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

void ComputeStainPlanes(const PictureView& picture, const StainConverter& converter, StainPlanes& planes);

} // namespace tintara
