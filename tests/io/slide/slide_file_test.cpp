#include "io/slide/slide_file.h"

#include "io/slide/test_slide.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

using namespace tintara;
using namespace tintara::testing;

namespace {

struct SlideFixture : ::testing::Test {
    TempFolder folder;
    SlidePattern pattern = tintara::testing::FieldPattern(2048, 1536, 512);
    std::string path = folder.file("slide.tif");
    void SetUp() override { ASSERT_TRUE(tintara::testing::WritePyramidalTiff(path, pattern, 4)); }
};

} // namespace

TEST_F(SlideFixture, ListsEveryLevelWithItsSizeAndDownsample)
{
    SlideFile slide;
    ASSERT_TRUE(slide.open(path)) << slide.error();
    EXPECT_TRUE(slide.tiled());
    EXPECT_EQ(slide.vendor(), "generic-tiff");
    ASSERT_EQ(slide.levels().size(), 4u);
    const int64_t sizes[4][2] = {{2048, 1536}, {1024, 768}, {512, 384}, {256, 192}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(slide.levels()[k].width, sizes[k][0]) << k;
        EXPECT_EQ(slide.levels()[k].height, sizes[k][1]) << k;
        EXPECT_DOUBLE_EQ(slide.levels()[k].downsample, static_cast<double>(1 << k)) << k;
    }
}

TEST_F(SlideFixture, ReadsARegionOfALevelAsOpaqueRgb)
{
    SlideFile slide;
    ASSERT_TRUE(slide.open(path)) << slide.error();
    const SlideDisc& disc = pattern.discs.at(5);
    // A region of level 0 around the disc, and the same place on level 1 (its corner in level-1
    // pixels): the disc's colour at its centre, white at the region's corner.
    const QImage full = slide.readRegion(0, disc.x - 20, disc.y - 20, 41, 41);
    ASSERT_FALSE(full.isNull()) << slide.error();
    EXPECT_EQ(full.format(), QImage::Format_RGB32);
    EXPECT_EQ(full.pixel(20, 20), qRgb(disc.r, disc.g, disc.b));
    EXPECT_EQ(full.pixel(0, 0), qRgb(255, 255, 255));
    const QImage half = slide.readRegion(1, disc.x / 2 - 10, disc.y / 2 - 10, 21, 21);
    ASSERT_FALSE(half.isNull()) << slide.error();
    EXPECT_EQ(half.pixel(10, 10), qRgb(disc.r, disc.g, disc.b));
    // Beyond the slide's edge is empty glass.
    const QImage edge = slide.readRegion(0, 2040, 1530, 16, 16);
    ASSERT_FALSE(edge.isNull()) << slide.error();
    EXPECT_EQ(edge.pixel(15, 15), qRgb(255, 255, 255));
    EXPECT_EQ(qAlpha(edge.pixel(15, 15)), 255);
}

TEST(SlideFile, PremultipliedPixelsComeOutOpaqueOverWhite)
{
    const struct {
        uint32_t given, expected;
    } cases[] = {
        {0x00000000u, 0xFFFFFFFFu}, // transparent: empty glass
        {0xFF6E462Du, 0xFF6E462Du}, // opaque: as it is
        {0x80372316u, 0xFFB6A295u}, // half covered: half the colour plus half of white
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpaqueOverWhite(c.given), c.expected) << std::hex << c.given;
}

TEST_F(SlideFixture, TellsSlidesFromPlainPictures)
{
    // A striped TIFF that the picture reader reads stays a picture.
    QImage plain(64, 48, QImage::Format_RGB32);
    plain.fill(Qt::white);
    const std::string striped = folder.file("plain.tif");
    ASSERT_TRUE(plain.save(QString::fromStdString(striped), "TIFF"));
    // So does a tiled TIFF of one level, which the picture reader reads whole.
    const std::string oneLevel = folder.file("one-level.tif");
    ASSERT_TRUE(WritePyramidalTiff(oneLevel, FieldPattern(512, 384, 256), 1));
    const std::string junk = folder.file("junk.svs");
    TempFolder::write(junk, "not a slide at all");
    const struct {
        std::string file;
        bool slide;
    } cases[] = {{path, true}, {striped, false}, {oneLevel, false}, {folder.file("picture.jpg"), false}, {junk, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsWholeSlide(c.file), c.slide) << c.file;
}

TEST_F(SlideFixture, AnUnreadableSlideIsANamedFailure)
{
    SlideFile slide;
    const std::string junk = folder.file("junk.svs");
    TempFolder::write(junk, "not a slide at all");
    EXPECT_FALSE(slide.open(junk));
    EXPECT_FALSE(slide.error().empty());
    EXPECT_TRUE(slide.readRegion(0, 0, 0, 8, 8).isNull());

    // Tile data overwritten in the middle of the file: the slide opens, its pixels fail.
    std::string bytes = TempFolder::read(path);
    ASSERT_GT(bytes.size(), 20000u);
    for (size_t k = 1000; k < bytes.size() / 2; ++k)
        bytes[k] = static_cast<char>(k * 7919 % 251);
    const std::string damaged = folder.file("damaged.tif");
    TempFolder::write(damaged, bytes);
    SlideFile broken;
    ASSERT_TRUE(broken.open(damaged)) << broken.error();
    EXPECT_TRUE(broken.readRegion(0, 0, 0, 1024, 768).isNull());
    EXPECT_NE(broken.error().find("cannot be read"), std::string::npos) << broken.error();
}

TEST_F(SlideFixture, MicronsPerPixelComeFromResolutionInCentimetres)
{
    // Without resolution tags the slide does not say; a resolution in inches, as any picture
    // program writes 72 or 96 dpi, is not taken for the scanner's.
    SlideFile plain;
    ASSERT_TRUE(plain.open(path)) << plain.error();
    EXPECT_EQ(plain.micronsPerPixel(), 0);
    EXPECT_EQ(plain.property("openslide.vendor"), "generic-tiff");
    EXPECT_EQ(plain.property("no.such.property"), "");

    const struct {
        double pixelsPerUnit;
        uint16_t unit;
        double microns;
    } cases[] = {
        {40000, RESUNIT_CENTIMETER, 0.25}, // 40000 pixels a centimetre: a 40x scan
        {20000, RESUNIT_CENTIMETER, 0.5},
        {72, RESUNIT_INCH, 0},
    };
    for (const auto& c : cases) {
        const std::string file = folder.file("resolution.tif");
        ASSERT_TRUE(WritePyramidalTiff(file, FieldPattern(512, 512, 256), 2, 256, c.pixelsPerUnit, c.unit));
        SlideFile slide;
        ASSERT_TRUE(slide.open(file)) << slide.error();
        EXPECT_NEAR(slide.micronsPerPixel(), c.microns, 1e-9) << c.pixelsPerUnit;
    }
}

// Slide writers keep one tile size down the pyramid, so the smallest levels can be narrower or
// lower than a tile, and OpenSlide 3.4 gives such a level's pixels scrambled. Every level offered
// reads back as written; the ones that would not are left out, and level 0 always stays.
TEST(SlideFile, EveryLevelOfferedReadsBackAsWritten)
{
    struct Case {
        int width, height, levels;
        size_t offered; // levels no narrower or lower than their 256-pixel tile, level 0 at least
    } cases[] = {
        {1024, 768, 3, 2},  // 1024x768, 512x384; 256x192 is lower than its tile
        {2048, 300, 3, 1},  // 2048x300; 1024x150 is lower than its tile
        {300, 1200, 2, 1},  // 300x1200; 150x600 is narrower
        {200, 200, 2, 1},   // level 0 stays even where smaller than its tile
        {1024, 1024, 3, 3}, // 1024, 512, 256: each holds at least one whole tile
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder.file("slide.tif");
        const SlidePattern pattern = FieldPattern(c.width, c.height, 256);
        ASSERT_TRUE(WritePyramidalTiff(path, pattern, c.levels, 256, 0, RESUNIT_CENTIMETER, true));
        SlideFile slide;
        ASSERT_TRUE(slide.open(path)) << slide.error();
        EXPECT_EQ(slide.levels().size(), c.offered) << c.width << "x" << c.height;
        // A TIFF left with one level is read whole by the picture reader, not by OpenSlide.
        EXPECT_EQ(IsWholeSlide(path), c.offered > 1) << c.width << "x" << c.height;
        if (c.offered == 1 && (c.width < 256 || c.height < 256))
            continue;
        std::vector<uint8_t> rgb = pattern.pixels();
        int width = c.width, height = c.height;
        for (size_t k = 0; k < slide.levels().size(); ++k) {
            if (k > 0) {
                int w = 0, h = 0;
                rgb = HalfSize(rgb, width, height, w, h);
                width = w;
                height = h;
            }
            ASSERT_EQ(slide.levels()[k].width, width);
            ASSERT_EQ(slide.levels()[k].height, height);
            const QImage level = slide.readRegion(static_cast<int>(k), 0, 0, width, height);
            ASSERT_FALSE(level.isNull()) << slide.error();
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
                    wrong += level.pixel(x, y) != qRgb(rgb[at], rgb[at + 1], rgb[at + 2]);
                }
            EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " level " << k;
        }
    }
}
