/*
 * Builds StainConverter's share tables once from the white and the inverse matrix, then fills
 * three top-down amount planes by summing those shares for each pixel.
 */
#include "core/stain/stain_amounts.h"

namespace tintara {

StainConverter::StainConverter(const StainWhite& white, const StainMatrix& matrix)
{
    // Each table value, held as float, is widened to double for the product with the inverse, then
    // stored back as float.
    const OpticalDensityTable od(white);
    for (size_t c = 0; c < 3; ++c)
        for (size_t s = 0; s < 3; ++s)
            for (size_t v = 0; v < 256; ++v)
                share_[c][s][v] = static_cast<float>(static_cast<double>(od.channel(static_cast<int>(c))[v]) * matrix.inverse[c][s]);
}

void ComputeStainPlanes(const PictureView& picture, const StainConverter& converter, StainPlanes& planes)
{
    // An empty view gives 0 x 0 planes with empty vectors, so the loops below never run.
    planes.width = picture.empty() ? 0 : picture.width;
    planes.height = picture.empty() ? 0 : picture.height;
    const size_t n = static_cast<size_t>(planes.width) * static_cast<size_t>(planes.height);
    for (auto& plane : planes.amount)
        plane.resize(n);
    float* a0 = planes.amount[0].data();
    float* a1 = planes.amount[1].data();
    float* a2 = planes.amount[2].data();
    for (int y = 0; y < planes.height; ++y) {
        // row() follows rowStride, so a bottom-up view still fills the planes top-down at index y
        // * width + x, as StainPlanes::at reads them.
        const uint8_t* p = picture.row(y);
        for (int x = 0; x < planes.width; ++x, p += picture.pixelStride) {
            const std::array<float, 3> c = converter.amountsAt(p);
            *a0++ = c[0];
            *a1++ = c[1];
            *a2++ = c[2];
        }
    }
}

} // namespace tintara
