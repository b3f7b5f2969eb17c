#include "io/picture/picture_memory.h"

#include "io/picture/picture_completeness.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cstdint>

using namespace tintara;

namespace {

QByteArray jpegOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(85);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QImage patterned(int width, int height, std::uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, qRgb(static_cast<int>(seed >> 24), (x * 7 + y) & 255, (y * 5) & 255));
        }
    return image;
}

} // namespace

// Memory comes back to the next picture of its size only while keeping is on, only once every
// copy of the last picture is gone, and nothing is kept beside a picture of another size or
// after the keeping ends.
TEST(PictureMemory, KeptForTheNextPictureOfItsSizeOnly)
{
    {
        QImage plain = NewDecodedPicture(40, 30);
        ASSERT_FALSE(plain.isNull());
        EXPECT_EQ(plain.format(), QImage::Format_RGB32);
        plain = QImage();
        EXPECT_EQ(KeptPictureMemoryBlocks(), 0u);
    }
    QImage outliving;
    {
        const PictureMemoryKeeping keeping(1);
        QImage first = NewDecodedPicture(40, 30);
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first.bytesPerLine(), 160);
        const uchar* const memory = first.constBits();
        QImage copy = first;
        first = QImage();
        EXPECT_EQ(KeptPictureMemoryBlocks(), 0u) << "a copy still shows it";
        copy = QImage();
        EXPECT_EQ(KeptPictureMemoryBlocks(), 1u);

        QImage second = NewDecodedPicture(40, 30);
        EXPECT_EQ(second.constBits(), memory);
        EXPECT_EQ(KeptPictureMemoryBlocks(), 0u);
        second = QImage();

        QImage other = NewDecodedPicture(30, 40); // as many bytes, another shape: reused as well
        EXPECT_EQ(other.constBits(), memory);
        other = QImage();
        QImage larger = NewDecodedPicture(41, 30);
        ASSERT_FALSE(larger.isNull());
        EXPECT_EQ(KeptPictureMemoryBlocks(), 0u) << "the piece of another size went first";
        larger = QImage();
        EXPECT_EQ(KeptPictureMemoryBlocks(), 1u);

        // Up to the pieces asked for.
        QImage a = NewDecodedPicture(41, 30), b = NewDecodedPicture(41, 30);
        a = QImage();
        b = QImage();
        EXPECT_EQ(KeptPictureMemoryBlocks(), 1u);
        outliving = NewDecodedPicture(41, 30);
    }
    EXPECT_EQ(KeptPictureMemoryBlocks(), 0u);
    outliving = QImage();
    EXPECT_EQ(KeptPictureMemoryBlocks(), 0u) << "dropped after the keeping ended, it is freed";
    EXPECT_TRUE(NewDecodedPicture(0, 5).isNull());
}

// A JPEG decoded into memory another picture held has exactly the pixels it has in new memory,
// for sizes whose rows are of every length modulo the decoder's blocks.
TEST(PictureMemory, ReusedMemoryHoldsOnlyTheNewPicture)
{
    for (const QSize size : {QSize(64, 48), QSize(61, 37), QSize(1, 9)}) {
        const QByteArray before = jpegOf(patterned(size.width(), size.height(), 1));
        const QByteArray after = jpegOf(patterned(size.width(), size.height(), 2));
        QImage expected;
        ASSERT_TRUE(DecodeWholeJpeg(after, expected, 1 << 20).whole());
        ASSERT_FALSE(expected.isNull());

        const PictureMemoryKeeping keeping(1);
        QImage image;
        ASSERT_TRUE(DecodeWholeJpeg(before, image, 1 << 20).whole());
        const uchar* const memory = image.constBits();
        image = QImage();
        ASSERT_TRUE(DecodeWholeJpeg(after, image, 1 << 20).whole());
        EXPECT_EQ(image.constBits(), memory);
        EXPECT_EQ(image, expected) << size.width() << "x" << size.height();
    }
}
