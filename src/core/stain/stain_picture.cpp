/*
 * Draws one stain of a set as an RGB picture. The stain matrix is built first, then the stain
 * index is checked, then the white is chosen and checked. Each pixel's amount of that stain, read
 * through a StainConverter, is then turned back into channel intensities against the white. A set
 * that cannot be inverted reports that reason before a bad index does.
 */
#include "core/stain/stain_picture.h"

#include "core/stain/stain_amounts.h"

#include <algorithm>
#include <cmath>

namespace tintara {

bool DrawStainOnly(const PictureView& picture, const StainSetup& setup, int stain, std::vector<uint32_t>& argb,
                   std::string& error)
{
    StainMatrix matrix;
    if (!MakeStainMatrix(setup.set, matrix, error))
        return false;
    // Index 2 is accepted for a set of two as well, where row 2 is the residual; the message
    // counts stains from 1.
    if (stain < 0 || stain > 2) {
        error = "There is no stain number " + std::to_string(stain + 1) + " in the set.";
        return false;
    }
    const StainWhite white = WhiteFor(picture, setup);
    if (!CheckWhite(white, error))
        return false;
    const StainConverter converter(white, matrix);
    const StainVector& v = matrix.rows[static_cast<size_t>(stain)];
    const double whites[3] = {white.red, white.green, white.blue};

    // A negative width or height counts as 0, so the size cannot wrap. Rows are packed width
    // pixels apart with no padding.
    argb.assign(static_cast<size_t>(std::max(0, picture.width)) * static_cast<size_t>(std::max(0, picture.height)), 0);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* p = picture.row(y);
        uint32_t* out = argb.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        for (int x = 0; x < picture.width; ++x, p += picture.pixelStride) {
            // Negative amounts are clamped to 0, so they draw as the white itself and never
            // brighter than it.
            const double amount = std::max(0.0, static_cast<double>(converter.amountsAt(p)[static_cast<size_t>(stain)]));
            uint32_t pixel = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                // Example: a white of 255, an amount of 0.5 and v_c = 0.6 give 255 × 10^-0.3 ≈
                // 127.8, which rounds to 128.
                const double value = whites[c] * std::pow(10.0, -amount * v[static_cast<size_t>(c)]);
                const auto byte = static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L));
                // Channel 0 (red) goes to bits 16-23, green to bits 8-15 and blue to bits 0-7,
                // over the opaque alpha.
                pixel |= byte << (16 - 8 * c);
            }
            out[x] = pixel;
        }
    }
    return true;
}

} // namespace tintara
