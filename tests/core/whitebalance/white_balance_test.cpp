/*
 * Checks ComputeShifts, CorrectColour and CorrectPicture. The shift goes only to the strictly
 * strongest channel of the chosen white, and correction subtracts it from that channel, clamped at
 * zero. CorrectPicture writes the picture column by column, reports progress and stops when asked.
 * Grid serves as both source and destination: unwritten pixels read as (100, 50, 60), and every
 * painted pixel is recorded.
 */
#include "core/whitebalance/white_balance.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace tintara;

namespace {

class Grid : public PixelSource, public PaintSurface {
public:
    Grid(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    ColorValue pixel(int x, int y) const override
    {
        auto it = px.find({x, y});
        return it == px.end() ? rgbColor(100, 50, 60) : it->second;
    }
    // Right and bottom are exclusive.
    void fillRect(int l, int t, int r, int b, ColorValue c) override
    {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                px[{x, y}] = c;
    }
    std::map<std::pair<int, int>, ColorValue> px;

private:
    int w_, h_;
};

} // namespace

TEST(WhiteBalance, ShiftsOfTheStrictlyStrongestChannel)
{
    const WhiteShifts red = ComputeShifts(rgbColor(200, 180, 190));
    EXPECT_EQ(red.pR, 20);
    EXPECT_EQ(red.pG + red.pB, 0);
    EXPECT_TRUE(red.setsSliders);
    EXPECT_EQ(red.intensText(), "235,255,255");
    EXPECT_EQ(red.correctedWhite(), rgbColor(235, 255, 255));
    // 100 - 20 = 80, and 10 - 20 clamps to 0.
    EXPECT_EQ(CorrectColour(rgbColor(100, 50, 60), red), rgbColor(80, 50, 60));
    EXPECT_EQ(CorrectColour(rgbColor(10, 10, 10), red), rgbColor(0, 10, 10));

    const WhiteShifts tie = ComputeShifts(rgbColor(200, 200, 150));
    EXPECT_EQ(tie.pR + tie.pG + tie.pB, 0);
    // With a tie there is no shift, and the corrected white is full white, 0xFFFFFF.
    EXPECT_EQ(tie.correctedWhite(), 16777215);
    EXPECT_EQ(CorrectColour(rgbColor(1, 2, 3), tie), rgbColor(1, 2, 3));

    const WhiteShifts blue = ComputeShifts(rgbColor(0, 120, 200));
    // The gap is 200 - 0 = 200, but the zero channel stops the sliders from being set.
    EXPECT_EQ(blue.pB, 200);
    EXPECT_FALSE(blue.setsSliders);

    const WhiteShifts green = ComputeShifts(rgbColor(90, 110, 100));
    EXPECT_EQ(green.pG, 20);
    EXPECT_EQ(green.intensText(), "255,235,255");
}

TEST(WhiteBalance, CorrectPictureColumnsProgressAndStop)
{
    Grid source(4, 3);
    source.px[{3, 2}] = rgbColor(10, 10, 10);
    Grid destination(4, 3);
    std::vector<int> progress;
    CorrectHooks hooks;
    hooks.progress = [&](int p) { progress.push_back(p); };
    EXPECT_TRUE(CorrectPicture(source, destination, ComputeShifts(rgbColor(200, 180, 190)), hooks));
    EXPECT_EQ(destination.px.size(), 12u);
    EXPECT_EQ((destination.px[{0, 0}]), rgbColor(80, 50, 60));
    EXPECT_EQ((destination.px[{3, 2}]), rgbColor(0, 10, 10));
    // One report comes before each of the 4 columns: 0, 100 / 4, 200 / 4, 300 / 4.
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75}));

    Grid stopped(4, 3);
    int columns = 0;
    hooks.pumpEvents = [&] { ++columns; };
    // Only the first column's 3 pixels are written before the stop takes effect, and false is
    // returned.
    hooks.stopRequested = [&] { return columns == 2; };
    EXPECT_FALSE(CorrectPicture(source, stopped, ComputeShifts(rgbColor(200, 180, 190)), hooks));
    EXPECT_EQ(stopped.px.size(), 3u);
}
