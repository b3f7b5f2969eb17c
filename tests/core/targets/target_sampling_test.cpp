/*
 * Checks the sampling of target colours into AppState on a striped picture. SampleAndStoreTarget
 * averages over a slot's circle, stores the result at the target's number rather than its slot,
 * and paints the map. White is stored as kWhiteTarget when sampled with the flag set.
 * ReadTargetColours rebuilds the list from the present targets only. SetTargetColor appends a
 * single entry when the index lies past the end.
 */
#include "core/targets/target_sampling.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tintara;

namespace {

// Vertical stripes of 20 pixels, each its own colour; the first stripe is white.
class Stripes : public PixelSource {
public:
    int width() const override { return 200; }
    int height() const override { return 60; }
    ColorValue pixel(int x, int y) const override
    {
        if (x < 0 || y < 0 || x >= width() || y >= height())
            return kOutsidePicture;
        return stripe(x / 20);
    }
    static ColorValue stripe(int i) { return i == 0 ? kUnsetColor : rgbColor(10 * i, 200 - 10 * i, 7 * i); }
};

struct RecordingMap : PaintSurface {
    int fills = 0;
    // Counting the fills is enough to show that the map was painted.
    void fillRect(int, int, int, int, ColorValue) override { ++fills; }
};

struct Sampling : ::testing::Test {
    AppState state;
    TargetTable table{state};
    Stripes picture;
    RecordingMap map;

    // Adds a target centred on the point and samples and stores it at once.
    int place(double x, double y)
    {
        const int s = table.add(x, y);
        SampleAndStoreTarget(state, table, picture, s, true, &map);
        return s;
    }
};

} // namespace

TEST_F(Sampling, WhiteTargetIsStoredJustBelowWhiteAndPainted)
{
    table.setTemplateDiameter(8);
    // The 8-pixel circle at x 6..14 lies inside the first, white stripe.
    place(10, 30);
    ASSERT_EQ(state.TargetColors.size(), 1u);
    EXPECT_EQ(state.TargetColors[0], kWhiteTarget);
    ASSERT_EQ(state.MapColors.size(), 1u);
    EXPECT_EQ(state.MapColors[0], kWhiteTarget);
    EXPECT_GT(map.fills, 0);
}

TEST_F(Sampling, ResizingKeepsEveryColourAtItsTargetNumber)
{
    table.setTemplateDiameter(6);
    for (int i = 0; i < 6; ++i)
        place(20 * i + 10, 30);
    table.clear(2);
    table.clear(4);
    place(20 * 7 + 10, 30);
    // At diameter 12, each circle spans its centre ± 6, which stays inside its 20-pixel stripe.
    table.resizeAll(12);
    for (int slot = 1; slot <= table.slotCount(); ++slot)
        if (table.isVisible(slot))
            SampleAndStoreTarget(state, table, picture, slot, false, &map);
    // Present slots 1, 3, 5, 6, 7 are targets 1..5.
    const std::vector<int> stripes{0, 2, 4, 5, 7};
    for (size_t k = 0; k < stripes.size(); ++k) {
        const ColorValue expected = Stripes::stripe(stripes[k]);
        EXPECT_EQ(state.TargetColors.at(k), expected) << "target " << k + 1;
    }
}

TEST_F(Sampling, DiameterZeroSamplesTheSinglePixelUnderTheCentre)
{
    table.setTemplateDiameter(0);
    // With diameter 0, left is 39.6 rounded to 40, the first column of stripe 2 (40..59).
    const int s = table.add(39.6, 30); // left rounds to 40: the third stripe
    EXPECT_EQ(SampleTarget(table, picture, s), Stripes::stripe(2));
}

TEST_F(Sampling, ReadingBackFollowsThePresentTargetsOnly)
{
    table.setTemplateDiameter(6);
    place(30, 30);
    place(50, 30);
    place(70, 30);
    table.clear(2);
    // This returns the 2 present targets, at centres 30 and 70 (stripes 1 and 3).
    EXPECT_EQ(ReadTargetColours(state, table, picture), 2);
    EXPECT_EQ(state.TargetColors, (std::vector<ColorValue>{Stripes::stripe(1), Stripes::stripe(3)}));
}

TEST(TargetColours, SetTargetColorGrowsByOneAtTheEnd)
{
    AppState state;
    state.TargetColors = {1, 2};
    // Index 1 is overwritten in place; index 9 is past the end of two entries, so it appends one
    // entry rather than filling a gap.
    SetTargetColor(state, 1, 5, -1, nullptr);
    SetTargetColor(state, 9, 7, -1, nullptr);
    EXPECT_EQ(state.TargetColors, (std::vector<ColorValue>{1, 5, 7}));
}
