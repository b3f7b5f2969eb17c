#pragma once
// How large a picture the program opens: as large as the memory its analysis needs fits into the
// memory the machine has free, up to what a pixel buffer can address.
#include <cstdint>

namespace tintara {

// What the 24-bit pixel buffer addresses (its bytes fit a signed 32-bit size), and the widest
// side a JPEG can have; no reader needs more.
inline constexpr int64_t kMaxPicturePixels = 700'000'000;
inline constexpr int64_t kMaxPictureSide = 65'500;

// Bytes per pixel the analysis holds: the 32-bit picture it works on, plus, while the picture is
// decoded, the decoder's own image when that is not already the 32-bit picture.
inline int64_t PictureBytesPerPixel(int decodedBitsPerPixel, bool decodedIsFinal)
{
    const int64_t decoded = (decodedBitsPerPixel + 7) / 8;
    return decodedIsFinal ? 4 : decoded + 4;
}

// The most pixels a picture may have when availableBytes of memory are free and the file itself
// takes fileBytes while it is decoded: a quarter of the free memory stays for the rest of the
// program and the system. Never more than kMaxPicturePixels; 0 when nothing fits.
int64_t MaxPicturePixelsFor(uint64_t availableBytes, uint64_t fileBytes, int64_t bytesPerPixel);

} // namespace tintara
