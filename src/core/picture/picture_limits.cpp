/*
 * Keeps three quarters of the free memory, subtracts the file's bytes, divides by bytes per pixel
 * and caps the result: 8000 free, 1000 file and 4 per pixel give 1250.
 */
#include "core/picture/picture_limits.h"

#include <algorithm>

namespace tintara {

int64_t MaxPicturePixelsFor(uint64_t availableBytes, uint64_t fileBytes, int64_t bytesPerPixel)
{
    const uint64_t usable = availableBytes / 4 * 3;
    if (bytesPerPixel <= 0 || usable <= fileBytes)
        return 0;
    const uint64_t pixels = (usable - fileBytes) / static_cast<uint64_t>(bytesPerPixel);
    return static_cast<int64_t>(std::min<uint64_t>(pixels, kMaxPicturePixels));
}

} // namespace tintara
