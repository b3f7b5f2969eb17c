#include "core/picture/pixel_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tintara;

TEST(PixelBuffer, RowStrideIsPaddedToFourBytes)
{
    const struct { int width, stride; } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {7, 24}};
    for (const auto& c : cases) {
        PixelBuffer dib;
        ASSERT_TRUE(dib.Create(c.width, 2));
        EXPECT_EQ(dib.BytesPerScanLine(), c.stride) << "width " << c.width;
        EXPECT_EQ(PixelBuffer::StrideFor(c.width), c.stride);
    }
}

// A buffer made for writing every pixel has the size and stride of any other, and its padding is
// zero, so a picture written into it leaves the same bytes as in a zero-filled one.
TEST(PixelBuffer, AnUnfilledBufferHasZeroPadding)
{
    for (const int width : {1, 2, 3, 4, 5, 7}) {
        PixelBuffer dib;
        // Memory used before, so what a new buffer finds there is not zero by chance.
        ASSERT_TRUE(dib.Create(width, 9));
        std::fill(dib.Bits(), dib.Bits() + 9 * dib.BytesPerScanLine(), uint8_t{0xAB});
        dib.Release();
        ASSERT_TRUE(dib.CreateUnfilled(width, 9));
        EXPECT_EQ(dib.Width(), width);
        EXPECT_EQ(dib.BytesPerScanLine(), PixelBuffer::StrideFor(width));
        for (int row = 0; row < 9; ++row)
            for (int i = width * 3; i < dib.BytesPerScanLine(); ++i)
                EXPECT_EQ(dib.StorageRow(row)[i], 0) << "width " << width << " row " << row << " byte " << i;
    }
    PixelBuffer none;
    EXPECT_FALSE(none.CreateUnfilled(0, 5));
    EXPECT_TRUE(none.IsEmpty());
}

TEST(PixelBuffer, PixelsAreBlueGreenRedBottomUp)
{
    PixelBuffer dib;
    ASSERT_TRUE(dib.Create(2, 3));
    dib.SetPixel(1, 0, rgbColor(10, 20, 30)); // top row, second pixel
    const uint8_t* bits = dib.Bits();
    const int topStorageRow = 2;
    const uint8_t* p = bits + topStorageRow * dib.BytesPerScanLine() + 3;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    // Writing the bottom storage row shows in the bottom picture row.
    bits = nullptr;
    uint8_t* bottom = dib.Bits();
    bottom[0] = 1;
    bottom[1] = 2;
    bottom[2] = 3;
    EXPECT_EQ(dib.GetPixel(0, 2), rgbColor(3, 2, 1));
    EXPECT_EQ(dib.GetPixel(1, 0), rgbColor(10, 20, 30));
}

TEST(PixelBuffer, ReadingOutsideGivesMinusOne)
{
    PixelBuffer dib;
    ASSERT_TRUE(dib.Create(4, 3));
    dib.fillRect(0, 0, 4, 3, rgbColor(1, 2, 3));
    EXPECT_EQ(dib.GetPixel(-1, 0), -1);
    EXPECT_EQ(dib.GetPixel(4, 0), -1);
    EXPECT_EQ(dib.GetPixel(0, -1), -1);
    EXPECT_EQ(dib.GetPixel(0, 3), -1);
    EXPECT_EQ(dib.GetPixel(3, 2), rgbColor(1, 2, 3));
    const PixelSource& source = dib;
    EXPECT_EQ(source.pixel(4, 0), -1);
}

TEST(PixelBuffer, BadSizesLeaveItEmpty)
{
    PixelBuffer dib;
    ASSERT_TRUE(dib.Create(3, 3));
    for (auto size : {std::pair{0, 5}, {5, 0}, {-1, 5}, {5, -2}, {1 << 30, 1 << 20}}) {
        EXPECT_FALSE(dib.Create(size.first, size.second));
        EXPECT_TRUE(dib.IsEmpty());
        EXPECT_EQ(dib.Width(), 0);
        EXPECT_EQ(dib.Height(), 0);
        EXPECT_EQ(dib.GetPixel(0, 0), -1);
    }
    PixelBuffer other;
    ASSERT_TRUE(other.Create(2, 2));
    other.CopyFrom(dib); // copying from an empty buffer does nothing
    dib.PaintPicture(other, 0, 0);
    EXPECT_EQ(other.GetPixel(1, 1), 0);
}

namespace {
PixelBuffer numbered(int w, int h)
{
    PixelBuffer dib;
    dib.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib.SetPixel(x, y, rgbColor(x, y, 7));
    return dib;
}
} // namespace

TEST(PixelBuffer, RectangleCopiesInAndOut)
{
    const PixelBuffer source = numbered(5, 4);
    PixelBuffer copy;
    ASSERT_TRUE(copy.Create(5, 4));
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetPixel(4, 3), rgbColor(4, 3, 7));
    EXPECT_EQ(copy.GetPixel(2, 1), rgbColor(2, 1, 7));

    PixelBuffer part;
    ASSERT_TRUE(part.Create(3, 3));
    part.CopyFrom(source, 2, 1); // the buffer's own size from (2, 1), clipped at the source
    EXPECT_EQ(part.GetPixel(0, 0), rgbColor(2, 1, 7));
    EXPECT_EQ(part.GetPixel(2, 2), rgbColor(4, 3, 7));

    PixelBuffer target;
    ASSERT_TRUE(target.Create(4, 4));
    source.PaintPicture(target, 1, 2, 2, 5, 3, 0); // clipped at the destination's bottom
    EXPECT_EQ(target.GetPixel(1, 2), rgbColor(3, 0, 7));
    EXPECT_EQ(target.GetPixel(2, 3), rgbColor(4, 1, 7));
    EXPECT_EQ(target.GetPixel(0, 2), 0);
    EXPECT_EQ(target.GetPixel(3, 3), 0);
    EXPECT_EQ(target.GetPixel(1, 1), 0);

    PixelBuffer self = numbered(4, 4);
    self.PaintPicture(self, 1, 1, 3, 3); // overlapping copy inside one buffer
    EXPECT_EQ(self.GetPixel(1, 1), rgbColor(0, 0, 7));
    EXPECT_EQ(self.GetPixel(3, 3), rgbColor(2, 2, 7));
}
