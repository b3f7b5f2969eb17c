#include "io/picture/image_pixels.h"

#include "core/targets/target_average_colour.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace tintara;

namespace {

// The same pixels read one by one only, as any source without packed rows is read.
class OneByOne : public PixelSource {
public:
    explicit OneByOne(const PixelSource& inner) : inner_(inner) {}
    int width() const override { return inner_.width(); }
    int height() const override { return inner_.height(); }
    ColorValue pixel(int x, int y) const override { return inner_.pixel(x, y); }

private:
    const PixelSource& inner_;
};

QImage mixedPicture(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    std::uint32_t v = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            v = v * 1103515245u + 12345u;
            image.setPixel(x, y, 0xFF000000u | (v >> 8));
        }
    return image;
}

} // namespace

// Targets averaged along packed rows give what reading every pixel gives: whole inside, across
// every edge and corner, partly or wholly off the picture, for even and odd diameters, on the
// image formats the views read.
TEST(ImagePixels, PackedRowsAverageAsPixelByPixel)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        const QImage image = mixedPicture(23, 17, format);
        const ImageView view(image);
        const ImagePixels copy(image);
        ASSERT_NE(view.packedRow(0), nullptr);
        EXPECT_EQ(view.packedRow(-1), nullptr);
        EXPECT_EQ(view.packedRow(17), nullptr);
        const OneByOne plain(view);
        for (int diameter = -1; diameter <= 13; ++diameter)
            for (int top = -15; top <= 18; top += 3)
                for (int left = -15; left <= 24; left += 2) {
                    const ColorValue expected = AverageTargetColour(plain, top, left, diameter);
                    EXPECT_EQ(AverageTargetColour(view, top, left, diameter), expected)
                        << format << " " << top << " " << left << " " << diameter;
                    EXPECT_EQ(AverageTargetColour(copy, top, left, diameter), expected)
                        << format << " " << top << " " << left << " " << diameter;
                }
    }
    // Another depth is read pixel by pixel, as before.
    const QImage grey = mixedPicture(5, 5, QImage::Format_RGB32).convertToFormat(QImage::Format_Grayscale8);
    EXPECT_EQ(ImageView(grey).packedRow(0), nullptr);
}
