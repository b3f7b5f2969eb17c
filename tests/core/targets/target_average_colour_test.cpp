/*
 * Checks the averaging of a target's colour over the pixels strictly inside its circle. The tests
 * cover which pixels small diameters read and the half-to-even rounding of each channel. They also
 * cover white for pixels off the picture, the rounding of real positions, and the results on an
 * empty sample or a failing read. FunctionPicture records every read, so the sampled set can be
 * compared exactly.
 */
#include "core/targets/target_average_colour.h"

#include "support/fake_notices.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <utility>

using namespace tintara;
using tintara::testing::FakeNotices;

namespace {

// A picture given by a function; remembers which pixels were read.
class FunctionPicture : public PixelSource {
public:
    FunctionPicture(int w, int h, std::function<ColorValue(int, int)> f) : w_(w), h_(h), f_(std::move(f)) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    ColorValue pixel(int x, int y) const override
    {
        // The read is recorded before the bounds check, so off-picture reads appear in the set
        // too.
        reads.insert({x, y});
        if (x < 0 || y < 0 || x >= w_ || y >= h_)
            return -1;
        return f_(x, y);
    }
    mutable std::set<std::pair<int, int>> reads;

private:
    int w_, h_;
    std::function<ColorValue(int, int)> f_;
};

// Builds the inclusive block of coordinates from (x0, y0) to (x1, y1).
std::set<std::pair<int, int>> square(int x0, int y0, int x1, int y1)
{
    std::set<std::pair<int, int>> s;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            s.insert({x, y});
    return s;
}

} // namespace

TEST(AverageTargetColour, SamplesThePixelsStrictlyInsideTheCircle)
{
    // The call passes top 20 then left 10, so the reads land at x = 10, y = 20. With diameter 3,
    // the centre (11.5, 21.5) lies about 0.71 from each inner pixel, while (10, 21) lies 1.58
    // away, beyond the radius of 1.5.
    const struct { int diameter; std::set<std::pair<int, int>> pixels; } cases[] = {
        {0, {{10, 20}}},                 // a point target still reads the pixel under it
        {1, {{10, 20}}},
        {2, {{11, 21}}},                 // the circle of radius 1 holds only its centre
        {3, square(11, 21, 12, 22)},     // centre between pixels: the inner 2 x 2
        {4, square(11, 21, 13, 23)},     // the corners of the 3 x 3 lie exactly on the circle
    };
    for (const auto& c : cases) {
        FunctionPicture picture(100, 100, [](int, int) { return rgbColor(1, 2, 3); });
        EXPECT_EQ(AverageTargetColour(picture, 20, 10, c.diameter), rgbColor(1, 2, 3)) << c.diameter;
        EXPECT_EQ(picture.reads, c.pixels) << c.diameter;
    }
}

TEST(AverageTargetColour, LargerCircleCountsAndAverages)
{
    // Diameter 10 holds 69 pixels of the 11 x 11 square; left half red, right half blue.
    FunctionPicture picture(50, 50, [](int x, int) { return x < 5 ? rgbColor(255, 0, 0) : rgbColor(0, 0, 255); });
    // With centre (5, 5) and radius 5, the pixel counts per column offset 0, ±1, ±2, ±3, ±4 are 9,
    // 9, 9, 7 and 5. That gives 9 + 2 * (9 + 9 + 7 + 5) = 69.
    const ColorValue c = AverageTargetColour(picture, 0, 0, 10);
    EXPECT_EQ(picture.reads.size(), 69u);
    // Columns 0..4 hold 0 + 5 + 7 + 9 + 9 = 30 sampled pixels, columns 5..9 hold 39.
    EXPECT_EQ(redOf(c), 111);  // 30 * 255 / 69 = 110.87
    EXPECT_EQ(greenOf(c), 0);
    EXPECT_EQ(blueOf(c), 144); // 39 * 255 / 69 = 144.13
}

TEST(AverageTargetColour, AverageRoundsHalvesToEven)
{
    // Diameter 3 samples (1,1), (2,1), (1,2), (2,2).
    FunctionPicture picture(10, 10, [](int x, int y) {
        const int odd = (x + y) % 2; // two pixels 1 and two 0 in each channel base
        return rgbColor(0 + odd, 1 + odd, 2 + odd * 3);
    });
    // Pixels (1,1) and (2,2) have an even sum and read base values; (2,1) and (1,2) read base + 1
    // (blue base + 3).
    const ColorValue c = AverageTargetColour(picture, 0, 0, 3);
    EXPECT_EQ(redOf(c), 0);   // 0.5 -> 0
    EXPECT_EQ(greenOf(c), 2); // 1.5 -> 2
    EXPECT_EQ(blueOf(c), 4);  // 3.5 -> 4
}

TEST(AverageTargetColour, PixelsOutsideThePictureCountAsWhite)
{
    FunctionPicture picture(2, 10, [](int, int) { return 0; });
    // Diameter 3 at left 0: columns 1 (inside) and 2 (outside) are sampled.
    EXPECT_EQ(AverageTargetColour(picture, 0, 0, 3), rgbColor(128, 128, 128)); // 127.5 -> 128
    // Every sampled pixel is off the picture, so the average is pure white.
    EXPECT_EQ(AverageTargetColour(picture, -50, -50, 4), rgbColor(255, 255, 255));
}

TEST(AverageTargetColour, RealPositionsAreRoundedHalfToEvenOnce)
{
    FunctionPicture picture(100, 100, [](int, int) { return 0; });
    // The first real coordinate is the top and the second the left. 2.5 rounds to 2 (y) and 3.5 to
    // 4 (x), which places the point at x = 4, y = 2.
    DetectRGBColorAt(picture, 2.5, 3.5, 0);
    EXPECT_EQ(picture.reads, (std::set<std::pair<int, int>>{{4, 2}}));
    picture.reads.clear();
    // 7.6 rounds to y = 8 and 0.4 to x = 0.
    DetectRGBColorAt(picture, 7.6, 0.4, 0);
    EXPECT_EQ(picture.reads, (std::set<std::pair<int, int>>{{0, 8}}));
}

TEST(AverageTargetColour, EmptySampleGivesBlackWithoutReport)
{
    FakeNotices recorder;
    FunctionPicture picture(10, 10, [](int, int) { return rgbColor(9, 9, 9); });
    // A negative diameter samples nothing and gives 0, and the recorder stays empty.
    EXPECT_EQ(AverageTargetColour(picture, 0, 0, -3, &recorder), 0);
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ(AverageTargetColour(picture, 0, 0, 4, &recorder), rgbColor(9, 9, 9));
}

TEST(AverageTargetColour, SecondFailureIsReportedAndGivesBlack)
{
    FakeNotices recorder;
    FunctionPicture picture(10, 10, [](int x, int) -> ColorValue {
        if (x == 1)
            throw std::runtime_error("unreadable");
        return rgbColor(50, 50, 50);
    });
    // Diameter 3 reads columns 1 and 2, and column 1 throws. The result is 0, with exactly one
    // error whose text holds both names checked below.
    EXPECT_EQ(AverageTargetColour(picture, 0, 0, 3, &recorder), 0);
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_NE(recorder.errors[0].find("modPrepocty"), std::string::npos);
    EXPECT_NE(recorder.errors[0].find("DetectRGBColor"), std::string::npos);
}
