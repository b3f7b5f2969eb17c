#include "core/picture/picture_limits.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(PictureLimits, APictureMayTakeThreeQuartersOfTheFreeMemory)
{
    constexpr uint64_t GB = 1ull << 30;
    struct Case {
        uint64_t available, fileBytes;
        int64_t bytesPerPixel, pixels;
    };
    const Case cases[] = {
        {4 * GB, 0, 4, kMaxPicturePixels},      // 805 million would fit: the pixel buffer's limit
        {2 * GB, 0, 4, 402'653'184},            // 100 MP at 4 bytes fits into 2 GB free
        {2 * GB, 100'000'000, 4, 377'653'184},  // the file held while decoding counts too
        {2 * GB, 0, 12, 134'217'728},           // 16-bit channels decoded beside the picture
        {400'000'000, 0, 4, 75'000'000},        // 100 MP refused with 400 MB free
        {1000, 750, 4, 0},                      // the file alone takes all there is
        {1000, 0, 0, 0},                        // a nonsense size per pixel takes nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaxPicturePixelsFor(c.available, c.fileBytes, c.bytesPerPixel), c.pixels)
            << c.available << " free, file " << c.fileBytes << ", " << c.bytesPerPixel << " per pixel";
}

TEST(PictureLimits, BytesPerPixelCountTheDecodersImageOnlyWhenItIsNotThePicture)
{
    EXPECT_EQ(PictureBytesPerPixel(32, true), 4);   // JPEG, BMP, PNG: decoded as the picture itself
    EXPECT_EQ(PictureBytesPerPixel(64, false), 12); // 16-bit channels, converted after decoding
    EXPECT_EQ(PictureBytesPerPixel(8, false), 5);   // grey or a palette
    EXPECT_EQ(PictureBytesPerPixel(1, false), 5);
}
