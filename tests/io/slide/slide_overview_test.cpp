#include "io/slide/slide_overview.h"

#include "io/slide/test_slide.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tintara;
using namespace tintara::testing;

namespace {

// Three levels: 1024 x 768, 512 x 384, 256 x 192.
struct SlideOverview : ::testing::Test {
    TempFolder folder;
    SlidePattern pattern = FieldPattern(1024, 768, 256);
    std::string path = folder.file("slide.tif");
    SlideFile slide;
    void SetUp() override
    {
        ASSERT_TRUE(WritePyramidalTiff(path, pattern, 3));
        ASSERT_TRUE(slide.open(path)) << slide.error();
    }
};

QImage rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB888); }

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

TEST_F(SlideOverview, ReadsTheSmallestLevelThatIsSharpEnough)
{
    // The smallest level is read when it has the pixels asked for, a larger one when it has not.
    struct Case {
        int longestSide, level;
    };
    for (const Case c : {Case{100, 2}, Case{256, 2}, Case{257, 1}, Case{512, 1}, Case{800, 0}, Case{5000, 0}})
        EXPECT_EQ(SlideOverviewLevel(slide, c.longestSide), c.level) << c.longestSide;

    // Exactly the smallest level when that is the size asked for.
    std::string error;
    const QImage exact = ReadSlideOverview(slide, 256, &error);
    ASSERT_FALSE(exact.isNull()) << error;
    EXPECT_EQ(rgb(exact), rgb(slide.readRegion(2, 0, 0, 256, 192)));

    // Scaled down to fit, never up: the discs and the blank fields where they are.
    const QImage scaled = ReadSlideOverview(slide, 600, &error);
    ASSERT_EQ(scaled.size(), QSize(600, 450)) << error;
    const SlideDisc& disc = pattern.discs.at(3);
    const double k = 600.0 / 1024;
    EXPECT_TRUE(near(scaled.pixel(static_cast<int>(disc.x * k), static_cast<int>(disc.y * k)), qRgb(disc.r, disc.g, disc.b), 24));
    EXPECT_EQ(scaled.pixel(static_cast<int>(384 * k), static_cast<int>(128 * k)), qRgb(255, 255, 255)); // a blank field
    EXPECT_EQ(ReadSlideOverview(slide, 5000).size(), QSize(1024, 768));
}

TEST_F(SlideOverview, ADamagedSlideHasNone)
{
    // The tiles of the smallest level overwritten: the slide opens, its overview fails.
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    uint64_t first = 0, length = 0;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    ASSERT_TRUE(TIFFSetDirectory(tif, 2));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_TILEOFFSETS, &offsets));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_TILEBYTECOUNTS, &counts));
    first = offsets[0];
    length = counts[0];
    TIFFClose(tif);
    std::string bytes = TempFolder::read(path);
    ASSERT_LE(first + length, bytes.size());
    for (uint64_t k = first; k < first + length; ++k)
        bytes[k] = static_cast<char>(k * 7919 % 251);
    const std::string damaged = folder.file("damaged.tif");
    TempFolder::write(damaged, bytes);
    SlideFile broken;
    ASSERT_TRUE(broken.open(damaged)) << broken.error();
    std::string error;
    EXPECT_TRUE(ReadSlideOverview(broken, 256, &error).isNull());
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}
