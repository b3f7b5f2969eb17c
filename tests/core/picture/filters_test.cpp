#include "core/picture/brightness_contrast.h"
#include "core/picture/picture_filters.h"
#include "core/picture/palette_reductions.h"
#include "core/picture/filter_kernels.h"
#include "core/picture/picture_error.h"
#include "core/picture/picture_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

using namespace tintara;
using namespace tintara::testing;

TEST(ProgressText, SpacesAndPercent)
{
    EXPECT_EQ(IdleProgressText(), "Progressing:" + std::string(53, ' ') + "0%");
    EXPECT_EQ(ProgressText(47, 52), "Progressing:" + std::string(52, ' ') + "47%");
}

TEST(BrightnessContrastFilter, ChannelMapping)
{
    const struct { double contrast; int brightness, in, out; } cases[] = {
        {1, 0, 0, 0},     {1, 0, 77, 77},    {1, 0, 255, 255},  {2, 0, 200, 255}, {2, 0, 100, 72},
        {2, 0, 128, 128}, {0.5, 0, 0, 64},   {0.5, 0, 255, 192}, {1, -100, 50, 0}, {1, 100, 200, 255},
        {0.5, 0, 1, 64},  {0.5, 0, 3, 66}, // 64.5 -> 64, 65.5 -> 66
    };
    for (const auto& c : cases) {
        BrightnessContrastFilter bc;
        bc.Contrast(c.contrast);
        bc.Brightness(c.brightness);
        const PixelBuffer source = uniformPicture(3, 2, rgbColor(c.in, c.in, c.in));
        PixelBuffer destination = uniformPicture(3, 2, 0);
        bc.Adjust(source, destination);
        EXPECT_EQ(destination.GetPixel(2, 1), rgbColor(c.out, c.out, c.out))
            << c.contrast << " " << c.brightness << " " << c.in;
    }
}

TEST(BrightnessContrastFilter, NeutralSettingsCopyExactly)
{
    const PixelBuffer source = randomPicture(7, 5, 3);
    PixelBuffer destination = uniformPicture(7, 5, 0);
    BrightnessContrastFilter().Adjust(source, destination);
    EXPECT_TRUE(samePixels(source, destination));
}

TEST(PictureFilters, GrayScale)
{
    const struct { ColorValue in; int grey; } cases[] = {
        {rgbColor(255, 0, 0), 57}, {rgbColor(0, 255, 0), 180}, {rgbColor(0, 0, 255), 18},
        {rgbColor(255, 255, 255), 255}, {rgbColor(0, 0, 0), 0},
        {rgbColor(5, 0, 5), 1},  // 1.465
        {rgbColor(0, 2, 15), 2}, // 2.479
    };
    for (const auto& c : cases) {
        PixelBuffer dib = uniformPicture(2, 1, c.in);
        PictureFilters::GrayScale(dib);
        EXPECT_EQ(dib.GetPixel(1, 0), rgbColor(c.grey, c.grey, c.grey)) << c.in;
    }
    // Every channel combination against the definition in real arithmetic, halves included.
    PixelBuffer dib = randomPicture(64, 64, 11);
    const PixelBuffer before = dib;
    PictureFilters::GrayScale(dib);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const ColorValue c = before.GetPixel(x, y);
            const int g = static_cast<int>(roundHalfEven((222.0 * redOf(c) + 707.0 * greenOf(c) + 71.0 * blueOf(c)) / 1000));
            ASSERT_EQ(dib.GetPixel(x, y), rgbColor(g, g, g));
        }
}

TEST(PictureFilters, ChannelCopy)
{
    const ColorValue c = rgbColor(10, 20, 30);
    const struct { int channel, v; } cases[] = {{1, 10}, {2, 20}, {3, 30}, {0, 0}, {4, 0}};
    for (const auto& k : cases) {
        PixelBuffer dib = uniformPicture(3, 3, c);
        PictureFilters::SpreadChannel(dib, k.channel);
        EXPECT_EQ(dib.GetPixel(2, 2), rgbColor(k.v, k.v, k.v)) << k.channel;
    }
}

TEST(PictureFilters, KernelSetUp)
{
    PictureFilters f;
    const struct { int type, size, weight, centre, corner, edge; } cases[] = {
        {1, 3, 9, 1, 1, 1},    {2, 5, 25, 1, 1, 1},  {5, 3, 7, 15, -1, -1}, {6, 3, 1, 5, 0, -1},
        {10, 3, 9, 1, 1, 1},   {11, 3, 9, 1, 1, 1},  {15, 3, 9, 1, 1, 1},  {17, 3, 9, 1, 1, 1},
    };
    for (const auto& c : cases) {
        f.FilterType(c.type);
        EXPECT_EQ(f.FilterType(), c.type);
        EXPECT_EQ(f.FilterArraySize(), c.size) << c.type;
        EXPECT_EQ(f.FilterWeight(), c.weight) << c.type;
        EXPECT_EQ(f.Kernel(0, 0), c.centre) << c.type;
        EXPECT_EQ(f.Kernel(1, -1), c.corner) << c.type;
        EXPECT_EQ(f.Kernel(-1, 0), c.edge) << c.type;
    }
    f.FilterType(5);
    f.FilterType(3); // a type without its own kernel keeps the last one
    EXPECT_EQ(f.Kernel(0, 0), 15);
    EXPECT_EQ(f.FilterWeight(), 7);
}

TEST(PictureFilters, InvalidSettingsRaiseErrors)
{
    PictureFilters f;
    f.FilterType(6);
    for (int type : {0, 18, -1}) {
        try {
            f.FilterType(type);
            ADD_FAILURE() << type;
        } catch (const ImagingError& e) {
            EXPECT_EQ(e.Number(), -2147220198);
            EXPECT_EQ(e.Description(), "Invalid filter types.");
            EXPECT_EQ(e.Source(), "tintara.cImageProcess");
        }
        EXPECT_EQ(f.FilterType(), 6);
    }
    const struct { int size; long number; const char* text; } sizes[] = {
        {4, -2147220199, "Size must be an odd number"},
        {0, -2147220199, "Size must be an odd number"},
        {-2, -2147220199, "Size must be an odd number"},
        {11, -2147220198, "Invalid size.  Size should be an odd number from 3 to 9"},
        {-1, -2147220198, "Invalid size.  Size should be an odd number from 3 to 9"},
    };
    for (const auto& s : sizes) {
        try {
            f.FilterArraySize(s.size);
            ADD_FAILURE() << s.size;
        } catch (const ImagingError& e) {
            EXPECT_EQ(e.Number(), s.number) << s.size;
            EXPECT_EQ(e.Description(), s.text) << s.size;
        }
        EXPECT_EQ(f.FilterArraySize(), 3);
    }
    f.FilterArraySize(1);
    EXPECT_EQ(f.FilterArraySize(), 1);
    f.FilterArraySize(9);
    EXPECT_EQ(f.Kernel(4, -4), 0);
}

TEST(PictureFilters, SmallAndUniformPicturesStayUnchanged)
{
    const struct { int type, w, h; } small[] = {{1, 2, 9}, {1, 9, 2}, {5, 2, 2}, {10, 2, 7}, {11, 7, 2}, {2, 4, 9}, {2, 9, 4}};
    for (const auto& c : small) {
        PictureFilters f;
        f.FilterType(c.type);
        PixelBuffer image = randomPicture(c.w, c.h, 5);
        const PixelBuffer before = image;
        PixelBuffer work = uniformPicture(c.w, c.h, 0);
        f.ProcessImage(image, work);
        EXPECT_TRUE(samePixels(image, before)) << c.type << " " << c.w << "x" << c.h;
        EXPECT_TRUE(samePixels(work, before));
    }
    for (int type : {1, 2, 5, 6, 10, 11}) {
        PictureFilters f;
        f.FilterType(type);
        PixelBuffer image = uniformPicture(9, 8, rgbColor(13, 200, 255));
        PixelBuffer work = uniformPicture(9, 8, 0);
        f.ProcessImage(image, work);
        EXPECT_TRUE(samePixels(image, uniformPicture(9, 8, rgbColor(13, 200, 255)))) << type;
    }
}

TEST(PictureFilters, SharpenAndRankAtOnePixel)
{
    PictureFilters f;
    f.FilterType(5);
    PixelBuffer image = greyRows({{100, 100, 100}, {100, 200, 100}, {100, 100, 100}});
    PixelBuffer work = uniformPicture(3, 3, 0);
    f.ProcessImage(image, work);
    EXPECT_EQ(image.GetPixel(1, 1), rgbColor(255, 255, 255)); // 314 clamped
    image = greyRows({{200, 200, 200}, {200, 100, 200}, {200, 200, 200}});
    f.ProcessImage(image, work);
    EXPECT_EQ(image.GetPixel(1, 1), 0); // (1500 - 1600) / 7 truncated, clamped

    auto dot = [] {
        std::vector<std::vector<int>> rows(5, std::vector<int>(5, 0));
        rows[2][2] = 255;
        return greyRows(rows);
    };
    f.FilterType(10);
    image = dot();
    f.ProcessImage(image, work = uniformPicture(5, 5, 0));
    EXPECT_TRUE(samePixels(image, uniformPicture(5, 5, 0)));
    f.FilterType(11);
    image = dot();
    f.ProcessImage(image, work);
    EXPECT_TRUE(samePixels(image, greyRows({{0, 0, 0, 0, 0},
                                             {0, 255, 255, 255, 0},
                                             {0, 255, 255, 255, 0},
                                             {0, 255, 255, 255, 0},
                                             {0, 0, 0, 0, 0}})));
    image = greyRows({{255, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}); // a corner pixel reaches inside only
    work = uniformPicture(4, 3, 0);
    f.ProcessImage(image, work);
    EXPECT_TRUE(samePixels(image, greyRows({{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 0, 0}})));
}

TEST(FilterKernels, FastLoopsMatchThePlainOnes)
{
    std::mt19937 rng(42);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + static_cast<int>(rng() % 300), h = 1 + static_cast<int>(rng() % 12);
        const PixelBuffer image = randomPicture(w, h, rng());
        filters::ConvolutionKernel k;
        k.r = static_cast<int>(rng() % 4);
        const bool ones = round % 3 == 0;
        for (int i = 0; i < (2 * k.r + 1) * (2 * k.r + 1); ++i)
            k.weights.push_back(ones ? 1 : static_cast<int>(rng() % 9) - 4);
        k.weight = ones ? (2 * k.r + 1) * (2 * k.r + 1) : static_cast<int>(rng() % 11) - 5;
        if (k.weight == 0)
            k.weight = 3;
        const int x0 = std::min(k.r, w), x1 = std::max(x0, w - k.r);
        PixelBuffer plain = image, fast = image;
        filters::ConvolveColumnsPlain(image, plain, k, x0, x1);
        filters::ConvolveColumns(image, fast, k, x0, x1);
        ASSERT_TRUE(samePixels(plain, fast)) << "convolution round " << round;
        for (bool maximum : {false, true}) {
            PixelBuffer rankPlain = image, rankFast = image;
            const int r0 = std::min(1, w), r1 = std::max(r0, w - 1);
            filters::RankColumnsPlain(image, rankPlain, maximum, r0, r1);
            filters::RankColumns(image, rankFast, maximum, r0, r1);
            ASSERT_TRUE(samePixels(rankPlain, rankFast)) << "rank round " << round;
        }
    }
}

TEST(PictureFilters, FilterProgress)
{
    PictureFilters f;
    f.FilterType(1);
    PixelBuffer image = uniformPicture(6, 4, 0), work = uniformPicture(6, 4, 0);
    RecordingProgress progress;
    f.ProcessImage(image, work, &progress);
    std::vector<std::string> expected;
    for (int x = 1; x <= 4; ++x) { // 3x * 100 / (3 * (6 - 1) - 3)
        expected.push_back("value " + tintara::testing::plainNumber(25.0 * x));
        expected.push_back(progressLine(25 * x, 52));
    }
    for (const char* s : {"value 100.000000", "wait 1", "value 0.000000"})
        expected.push_back(s);
    expected.push_back(progressLine(0));
    EXPECT_EQ(progress.log, expected);

    f.FilterType(11);
    progress.log.clear();
    image = uniformPicture(5, 3, 0);
    work = uniformPicture(5, 3, 0);
    f.ProcessImage(image, work, &progress);
    ASSERT_EQ(progress.log.size(), 10u);
    EXPECT_EQ(progress.log[1], progressLine(33, 52)); // 100 / 3
    EXPECT_EQ(progress.log[3], progressLine(66, 52)); // whole part of 66.67
    EXPECT_EQ(progress.log[5], progressLine(100, 52));
}

TEST(PictureFilters, ApplyPaletteNearestWithoutDiffusion)
{
    ColourTable palette;
    palette.Create16Colour();
    PixelBuffer source = greyRows({{120, 10, 161}, {100, 250, 160}});
    PixelBuffer destination = uniformPicture(3, 2, 0);
    PictureFilters::ApplyPalette(source, destination, palette, false);
    EXPECT_TRUE(samePixels(source, greyRows({{128, 0, 192}, {128, 255, 192}}))); // 160: tie, lower index
    EXPECT_TRUE(samePixels(destination, source));
}

TEST(PictureFilters, ApplyPaletteDiffusesRightAndUp)
{
    ColourTable palette;
    palette.Create16Colour();
    // One row: 120 -> 128 pushes -3 into its right neighbour (161 -> 158 -> 128), which pushes
    // +13 on (161 -> 174 -> 192); the second last column passes nothing to the last.
    PixelBuffer row = greyRows({{120, 161, 161, 161}});
    PixelBuffer destination = uniformPicture(4, 1, 0);
    PictureFilters::ApplyPalette(row, destination, palette, true);
    EXPECT_TRUE(samePixels(row, greyRows({{128, 128, 192, 192}})));

    // Bottom row 161 161 161 161: the second pixel becomes 148 and then 128 (error +20), the
    // third 169 and then 192 (error -23). A quarter of each error goes to the pixel above:
    // 167 - 13 + 5 = 159 (128), and 150 + 13 - 5 = 158 (128). The first and last columns get
    // nothing from below (162 would fall to 155, that is to 128).
    PixelBuffer picture = greyRows({{162, 167, 150, 162}, {161, 161, 161, 161}});
    destination = uniformPicture(4, 2, 0);
    RecordingProgress progress;
    PictureFilters::ApplyPalette(picture, destination, palette, true, &progress);
    EXPECT_TRUE(samePixels(picture, greyRows({{192, 128, 128, 192}, {192, 128, 192, 192}})));
    ASSERT_EQ(progress.log.size(), 10u);
    EXPECT_EQ(progress.log[1], progressLine(0));
    EXPECT_EQ(progress.log[3], progressLine(8));  // 3 / 39 * 100 rounded
    EXPECT_EQ(progress.log[5], progressLine(15));
    EXPECT_EQ(progress.log[7], progressLine(23));
    EXPECT_EQ(progress.log[9], progressLine(100));

    // An error of 3 in all is not passed on; 4 is (a seventh of it turns 64 red into dark red).
    const struct { int red; ColorValue neighbour; } small[] = {{131, rgbColor(0, 0, 0)}, {132, rgbColor(128, 0, 0)}};
    for (const auto& c : small) {
        PixelBuffer quiet = uniformPicture(3, 1, 0);
        quiet.SetPixel(0, 0, rgbColor(c.red, 128, 128));
        quiet.SetPixel(1, 0, rgbColor(64, 0, 0));
        destination = uniformPicture(3, 1, 0);
        PictureFilters::ApplyPalette(quiet, destination, palette, true);
        EXPECT_EQ(quiet.GetPixel(1, 0), c.neighbour) << c.red;
    }
}

TEST(PaletteReduction, ReductionsLeaveOnlyTableColours)
{
    PixelBuffer picture = randomPicture(40, 30, 9);
    PaletteReduction blackWhite;
    blackWhite.Convert(picture);
    std::set<ColorValue> seen;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            seen.insert(picture.GetPixel(x, y));
    EXPECT_EQ(seen, (std::set<ColorValue>{0, 16777215}));
    ASSERT_NE(blackWhite.Reduced(), nullptr);
    EXPECT_EQ(blackWhite.Reduced()->bitsPerPixel, 1);

    PixelBuffer greys = greyRows({{127, 128, 0, 255}});
    blackWhite.Convert(greys);
    EXPECT_TRUE(samePixels(greys, greyRows({{0, 255, 0, 255}})));

    PixelBuffer colours = uniformPicture(3, 1, 0);
    colours.SetPixel(0, 0, rgbColor(40, 40, 40));
    colours.SetPixel(1, 0, rgbColor(68, 32, 200)); // red between 36 and 100: tie goes down
    colours.SetPixel(2, 0, rgbColor(255, 100, 150));
    PaletteReduction halftone;
    halftone.ColourDepth(2);
    halftone.Convert(colours);
    EXPECT_EQ(colours.GetPixel(0, 0), rgbColor(36, 64, 64));
    EXPECT_EQ(colours.GetPixel(1, 0), rgbColor(36, 0, 192));
    EXPECT_EQ(colours.GetPixel(2, 0), rgbColor(227, 128, 128));
    ASSERT_NE(halftone.Palette(), nullptr);
    EXPECT_EQ(halftone.Palette()->Count(), 256);
    EXPECT_EQ(halftone.Reduced()->table[124], rgbColor(227, 255, 255));
    EXPECT_EQ(halftone.Reduced()->table[125], 0);

    PixelBuffer diffused = randomPicture(20, 10, 4);
    PixelBuffer expected = diffused, scratch = uniformPicture(20, 10, 0);
    ColourTable sixteen;
    sixteen.Create16Colour();
    PictureFilters::ApplyPalette(expected, scratch, sixteen, true);
    PaletteReduction sixteenColours;
    sixteenColours.ColourDepth(1);
    sixteenColours.ReductionMethod(2);
    sixteenColours.Convert(diffused);
    EXPECT_TRUE(samePixels(diffused, expected));
    EXPECT_EQ(sixteenColours.Palette()->Count(), 16);
    EXPECT_EQ(sixteenColours.Reduced(), nullptr);
}

namespace {
// The diffusion as defined: column by column, each column from storage row 0 upward, the
// shares added straight into the source.
void applyPaletteByColumns(PixelBuffer& source, PixelBuffer& destination, const ColourTable& palette)
{
    const int w = source.Width(), h = source.Height(), n = 3 * (w - 1);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            uint8_t* p = source.StorageRow(y) + 3 * x;
            uint8_t* q = destination.StorageRow(y) + 3 * x;
            const int k = palette.ClosestIndex(p[2], p[1], p[0]);
            q[0] = static_cast<uint8_t>(palette.Blue(k));
            q[1] = static_cast<uint8_t>(palette.Green(k));
            q[2] = static_cast<uint8_t>(palette.Red(k));
            const int e[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
            if (std::abs(e[0]) + std::abs(e[1]) + std::abs(e[2]) <= 3)
                continue;
            for (int c = 0; c < 3; ++c) {
                if (3 * x < n - 3)
                    p[3 + c] = static_cast<uint8_t>(clampChannel(p[3 + c] + e[c] * 7 / 16));
                if (y < h - 1 && 3 * x > 0 && 3 * x < n)
                    p[source.BytesPerScanLine() + c] =
                        static_cast<uint8_t>(clampChannel(p[source.BytesPerScanLine() + c] + e[c] * 4 / 16));
            }
        }
    std::memcpy(source.Bits(), destination.Bits(),
                static_cast<size_t>(source.BytesPerScanLine()) * h);
}
} // namespace

TEST(PictureFilters, ApplyPaletteMatchesTheColumnOrderOnWidePictures)
{
    ColourTable sixteen, halftone;
    sixteen.Create16Colour();
    halftone.CreateHalfTone();
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const int w = 250 + static_cast<int>(seed) * 67, h = 3 + static_cast<int>(seed);
        const ColourTable& palette = seed % 2 ? sixteen : halftone;
        PixelBuffer expected = randomPicture(w, h, seed), actual = expected;
        PixelBuffer scratch1 = uniformPicture(w, h, 0), scratch2 = scratch1;
        applyPaletteByColumns(expected, scratch1, palette);
        PictureFilters::ApplyPalette(actual, scratch2, palette, true);
        ASSERT_TRUE(samePixels(expected, actual)) << seed;
    }
}

namespace {

bool sameBytes(const PixelBuffer& a, const PixelBuffer& b)
{
    const size_t n = static_cast<size_t>(a.BytesPerScanLine()) * static_cast<size_t>(a.Height());
    return a.BytesPerScanLine() == b.BytesPerScanLine() && a.Height() == b.Height() &&
           std::equal(a.Bits(), a.Bits() + n, b.Bits());
}

// The whole run done the plain way: work a copy of image, the plain loops over the inner pixels,
// image a copy of work.
void processPlain(const PictureFilters& engine, PixelBuffer& image, PixelBuffer& work)
{
    const size_t n = static_cast<size_t>(image.BytesPerScanLine()) * static_cast<size_t>(image.Height());
    std::copy(image.Bits(), image.Bits() + n, work.Bits());
    const int type = engine.FilterType();
    if (type == PictureFilters::kMinimum || type == PictureFilters::kMaximum) {
        filters::RankColumnsPlain(image, work, type == PictureFilters::kMaximum, 1, image.Width() - 1);
    } else {
        filters::ConvolutionKernel k;
        k.r = engine.FilterArraySize() / 2;
        for (int dy = -k.r; dy <= k.r; ++dy)
            for (int dx = -k.r; dx <= k.r; ++dx)
                k.weights.push_back(engine.Kernel(dx, dy));
        k.weight = engine.FilterWeight();
        filters::ConvolveColumnsPlain(image, work, k, k.r, image.Width() - k.r);
    }
    std::copy(work.Bits(), work.Bits() + n, image.Bits());
}

} // namespace

// Every filter of the program on pictures of odd and tiny sizes (1 and 2 pixels across or down,
// rows ending at many bytes of a 16-, 32- and 64-byte vector) and on ones taller than a band of
// rows: each byte of both buffers (the edges the filter leaves and the padding at the end of each
// row included) as the plain loops leave them; work starts out with other pixels, which must not
// show through.
TEST(PictureFilters, ProcessImageMatchesThePlainLoops)
{
    std::mt19937 rng(7);
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 4}, {6, 6}, {7, 3}, {3, 9}, {17, 11}, {33, 7},
                            {130, 5}, {257, 6}, {301, 13}, {1000, 4}, {23, 75}, {130, 67}, {5, 97}, {1, 6}, {6, 1},
                            {2, 5}, {5, 2}, {21, 5}, {22, 6}, {43, 4}, {64, 3}, {333, 5}};
    for (int type : {PictureFilters::kBlur, PictureFilters::kBlurMore, PictureFilters::kSharpen,
                     PictureFilters::kSharpenMore, PictureFilters::kMinimum, PictureFilters::kMaximum}) {
        PictureFilters engine;
        engine.FilterType(type);
        for (const auto& size : sizes) {
            const PixelBuffer picture = randomPicture(size[0], size[1], rng());
            const PixelBuffer other = randomPicture(size[0], size[1], rng());
            PixelBuffer plainImage = picture, plainWork = other, fastImage = picture, fastWork = other;
            processPlain(engine, plainImage, plainWork);
            engine.ProcessImage(fastImage, fastWork);
            ASSERT_TRUE(sameBytes(plainImage, fastImage)) << "type " << type << " " << size[0] << "x" << size[1];
            ASSERT_TRUE(sameBytes(plainWork, fastWork)) << "type " << type << " " << size[0] << "x" << size[1];
            // With a window to report to, the columns go in strips; the bytes stay the same.
            RecordingProgress progress;
            PixelBuffer stripImage = picture, stripWork = other;
            engine.ProcessImage(stripImage, stripWork, &progress);
            ASSERT_TRUE(sameBytes(plainImage, stripImage)) << "type " << type << " " << size[0] << "x" << size[1];
        }
    }
}

// Sums that fit 16 bits are divided by a multiplication; every divisor must give the quotient the
// plain division gives, at the largest sums too (a picture of white beside black), with full 3 x 3
// kernels and with ones whose corners are 0 (which leave the corners out).
TEST(FilterKernels, EveryDivisorMatchesThePlainDivision)
{
    std::mt19937 rng(11);
    PixelBuffer image = randomPicture(37, 6, 5);
    for (int x = 0; x < 37; x += 2)
        for (int y = 0; y < 6; ++y)
            image.SetPixel(x, y, (x / 2 + y) % 3 ? rgbColor(255, 255, 255) : rgbColor(0, 0, 0));
    for (int weight = 1; weight <= 300; ++weight) {
        filters::ConvolutionKernel k;
        k.r = weight % 2 ? 1 : 2;
        for (int i = 0; i < (2 * k.r + 1) * (2 * k.r + 1); ++i)
            k.weights.push_back(weight % 3 ? static_cast<int>(rng() % 8) - 2 : 1);
        k.weight = weight;
        for (bool cross : {false, true}) {
            if (cross && k.r != 1)
                continue;
            if (cross)
                k.weights[0] = k.weights[2] = k.weights[6] = k.weights[8] = 0;
            PixelBuffer plain = image, fast = image;
            filters::ConvolveColumnsPlain(image, plain, k, k.r, 37 - k.r);
            filters::ConvolveColumns(image, fast, k, k.r, 37 - k.r);
            ASSERT_TRUE(samePixels(plain, fast)) << "weight " << weight << (cross ? " without corners" : "");
        }
    }
}

// Every colour once, in a picture wide enough for the wide loop and in one too narrow for it,
// then pictures of every width up to 72 so that each way a row can end after the wide loops (of
// 8, 16 and 32 pixels) is met: the fast grey scale equals the rule pixel by pixel, halves to even included, and leaves
// the padding alone.
TEST(PictureFilters, GrayScaleMatchesThePlainRule)
{
    for (int w : {4096, 8}) {
        const int h = (1 << 24) / w;
        PixelBuffer all;
        all.Create(w, h);
        for (int y = 0; y < h; ++y) {
            uint8_t* p = all.StorageRow(y);
            for (int x = 0; x < w; ++x) {
                const int c = y * w + x;
                p[3 * x] = static_cast<uint8_t>(c & 255);
                p[3 * x + 1] = static_cast<uint8_t>((c >> 8) & 255);
                p[3 * x + 2] = static_cast<uint8_t>(c >> 16);
            }
        }
        PixelBuffer plain = all;
        PictureFilters::GrayScalePlain(plain);
        PictureFilters::GrayScale(all);
        const size_t n = static_cast<size_t>(all.BytesPerScanLine()) * static_cast<size_t>(h);
        ASSERT_TRUE(std::equal(plain.Bits(), plain.Bits() + n, all.Bits()))
            << "width " << w;
    }
    std::mt19937 rng(3);
    for (int w = 1; w <= 72; ++w) {
        const PixelBuffer picture = randomPicture(w, 3, rng());
        PixelBuffer slow = picture, fast = picture;
        PictureFilters::GrayScalePlain(slow);
        PictureFilters::GrayScale(fast);
        const size_t n = static_cast<size_t>(picture.BytesPerScanLine()) * 3;
        ASSERT_TRUE(std::equal(slow.Bits(), slow.Bits() + n, fast.Bits()))
            << "width " << w;
    }
}

// The fast table walk gives every byte the plain one gives, over settings that clamp at either
// end, hit halves and leave bytes alone, and rows of every length up to 70 bytes; the padding
// bytes past the last group of three stay as they were.
TEST(BrightnessContrastFilter, FastWalkMatchesThePlainOne)
{
    const struct { double contrast; int brightness; } settings[] = {
        {1, 0}, {1.4, -20}, {0.5, 0}, {2.7, 33}, {-1.25, 300}, {0, -5}, {100, 0}, {0.333, -128},
    };
    std::mt19937 rng(5);
    for (const auto& s : settings)
        for (int w = 1; w <= 23; ++w) {
            BrightnessContrastFilter bc;
            bc.Contrast(s.contrast);
            bc.Brightness(s.brightness);
            const PixelBuffer source = randomPicture(w, 4, rng());
            const PixelBuffer start = randomPicture(w, 4, rng());
            PixelBuffer plain = start, fast = start;
            bc.AdjustPlain(source, plain);
            bc.Adjust(source, fast);
            const size_t n = static_cast<size_t>(source.BytesPerScanLine()) * 4;
            ASSERT_TRUE(std::equal(plain.Bits(), plain.Bits() + n, fast.Bits()))
                << s.contrast << " " << s.brightness << " width " << w;
        }
}

namespace {

// Pictures that reach every rule of the diffusion: noise, the extremes only (sums clamped at both
// ends), colours within 4 of the 16 standard ones (errors of 3 or less, kept, and of 4 or more,
// passed on) beside colours halfway between them, and a smooth ramp.
PixelBuffer diffusionPicture(int kind, int w, int h, unsigned seed)
{
    PixelBuffer dib = randomPicture(w, h, seed);
    ColourTable sixteen;
    sixteen.Create16Colour();
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = dib.StorageRow(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const int entry = 1 + static_cast<int>(rng() % 16);
            const int near[3] = {sixteen.Blue(entry), sixteen.Green(entry), sixteen.Red(entry)};
            const int off = static_cast<int>(rng() % 3), by = static_cast<int>(rng() % 9) - 4;
            for (int c = 0; c < 3; ++c) {
                if (kind == 1)
                    p[c] = p[c] % 2 ? 255 : 0;
                else if (kind == 2 && x % 2 == 0) // one channel off by up to 4
                    p[c] = static_cast<uint8_t>(std::clamp(near[c] + (c == off ? by : 0), 0, 255));
                else if (kind == 2) // where a share of 1 can tip the choice
                    p[c] = static_cast<uint8_t>(std::array{64, 160, 224}[rng() % 3] + static_cast<int>(rng() % 5) - 2);
                else if (kind == 3)
                    p[c] = static_cast<uint8_t>((x * 21 + c * 7 + y * 3) % 256);
            }
        }
    }
    return dib;
}

} // namespace

// The fast diffusion against the plain column-by-column rule, on pictures of tiny, odd and
// strip-crossing sizes and with tables of every kind: each byte of both buffers (the padding,
// copied over from the destination, included) and every progress line the same. Reducing in
// place gives what the plain rule gives with a new destination buffer.
TEST(PictureFilters, ApplyPaletteMatchesThePlainLoop)
{
    ColourTable sixteen, halftone, white, blackWhite, twice;
    sixteen.Create16Colour();
    halftone.CreateHalfTone();
    white.Add(255, 255, 255);
    blackWhite.Add(0, 0, 0);
    blackWhite.Add(255, 255, 255);
    for (int i = 0; i < 20; ++i) // more than sixteen, with equal entries
        twice.Add(i % 2 ? 255 : 0, i % 4 < 2 ? 128 : 0, 200);
    // The lookup of a table of more than 16 colours takes long to build, so those tables see some
    // of the pictures only.
    const struct { const char* name; const ColourTable* palette; int every; } tables[] = {
        {"sixteen", &sixteen, 1}, {"halftone", &halftone, 13}, {"white", &white, 1}, {"blackWhite", &blackWhite, 1},
        {"twice", &twice, 3}};
    const int sizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3}, {4, 7}, {7, 4}, {5, 5}, {6, 9}, {9, 8},
                            {255, 3}, {256, 2}, {257, 3}, {258, 4}, {513, 3}, {3, 200}, {131, 37}, {300, 11}};
    std::mt19937 rng(5);
    int run = 0;
    for (const auto& table : tables)
        for (int kind = 0; kind < 4; ++kind)
            for (const auto& size : sizes)
                for (bool diffuse : {true, false}) {
                    if (run++ % table.every != 0)
                        continue;
                    const PixelBuffer picture = diffusionPicture(kind, size[0], size[1], rng());
                    const PixelBuffer other = randomPicture(size[0], size[1], rng());
                    PixelBuffer plain = picture, plainOut = other, fast = picture, fastOut = other;
                    RecordingProgress plainProgress, fastProgress;
                    PictureFilters::ApplyPalettePlain(plain, plainOut, *table.palette, diffuse, &plainProgress);
                    PictureFilters::ApplyPalette(fast, fastOut, *table.palette, diffuse, &fastProgress);
                    const std::string what = std::string(table.name) + " kind " + std::to_string(kind) + " " +
                                             std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                             (diffuse ? " diffused" : "");
                    ASSERT_TRUE(sameBytes(plain, fast)) << what;
                    ASSERT_TRUE(sameBytes(plainOut, fastOut)) << what;
                    ASSERT_EQ(plainProgress.log, fastProgress.log) << what;

                    PixelBuffer blank, inPlace = picture;
                    blank.Create(size[0], size[1]);
                    plain = picture;
                    plainProgress.log.clear();
                    fastProgress.log.clear();
                    PictureFilters::ApplyPalettePlain(plain, blank, *table.palette, diffuse, &plainProgress);
                    PictureFilters::ReducePalette(inPlace, *table.palette, diffuse, &fastProgress);
                    ASSERT_TRUE(sameBytes(plain, inPlace)) << what << " in place";
                    ASSERT_EQ(plainProgress.log, fastProgress.log) << what << " in place";
                }
}
