#include "core/picture/brightness_contrast.h"

#include "core/picture/pixel_buffer.h"
#include "core/base/numbers.h"

#include <array>

namespace tintara {

void cBrightnessContrast::ProcessBrCn(const cDIBSection& source, cDIBSection& destination) const
{
    if (source.IsEmpty() || source.Width() != destination.Width() || source.Height() != destination.Height())
        return;
    // Every channel byte maps the same way, so the mapping is worked out once per value.
    std::array<uint8_t, 256> map{};
    for (int v = 0; v < 256; ++v) {
        double t = (v - 128) * contrast_ + 128 + brightness_;
        if (t > 255)
            t = 255;
        if (t < 0)
            t = 0;
        map[static_cast<size_t>(v)] = static_cast<uint8_t>(roundHalfEven(t));
    }
    // Whole groups of three bytes along the stride: padding of three bytes is treated like a
    // pixel, which nobody sees.
    const int groupsBytes = source.BytesPerScanLine() / 3 * 3;
    for (int row = 0; row < source.Height(); ++row) {
        const uint8_t* from = source.StorageRow(row);
        uint8_t* to = destination.StorageRow(row);
        for (int i = 0; i < groupsBytes; ++i)
            to[i] = map[from[i]];
    }
}

} // namespace tintara
