// One stain drawn alone, and the legend lines of the stain scores.
#include "core/stain/stain_legend.h"
#include "core/stain/stain_picture.h"
#include "stain_scenes.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

// The same white renders the picture and goes into setup.white, so the densities come out against
// the reference used to draw them.
constexpr StainWhite kWhite{240, 238, 235};

// Hematoxylin and DAB in four columns: none, 0.5 H, 0.4 DAB, both.
tintara::testing::Amounts columnAmounts(int x, int)
{
    // Columns are 10 pixels wide: x 10..19 gives case 1, and the width of 40 yields columns 0 to
    // 3.
    switch (x / 10) {
    case 1: return {0.5, 0, 0};
    case 2: return {0, 0.4, 0};
    case 3: return {0.5, 0.4, 0};
    default: return {0, 0, 0};
    }
}

// Renders one pixel with the given amounts and packs its bytes as alpha, p[2], p[1], p[0] from
// high to low, the packing the DrawStainOnly output is compared in.
uint32_t drawnAlone(double h, double d)
{
    const PixelBuffer one = tintara::testing::RenderStains(1, 1, kWhite, {DefaultStainSet().stains[0].vector, DefaultStainSet().stains[1].vector},
                                                  [&](int, int) { return tintara::testing::Amounts{h, d, 0}; }, 0, 1);
    const uint8_t* p = ViewOf(one).pixel(0, 0);
    return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Compares the three colour bytes within 1 each; the alpha byte at shift 24 is ignored.
bool near(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
            return false;
    return true;
}

} // namespace

TEST(StainPicture, EachStainDrawnAloneAsIfTheSlideHeldNothingElse)
{
    const PixelBuffer picture = tintara::testing::RenderStains(
        40, 6, kWhite, {DefaultStainSet().stains[0].vector, DefaultStainSet().stains[1].vector}, columnAmounts, 0, 1);
    StainSetup setup;
    setup.white = kWhite;
    std::vector<uint32_t> dab, hematoxylin, residual;
    std::string error;
    // Row indices: 0 is hematoxylin, 1 is DAB and 2 is the residual third row.
    ASSERT_TRUE(DrawStainOnly(ViewOf(picture), setup, 1, dab, error)) << error;
    ASSERT_TRUE(DrawStainOnly(ViewOf(picture), setup, 0, hematoxylin, error)) << error;
    ASSERT_TRUE(DrawStainOnly(ViewOf(picture), setup, 2, residual, error)) << error;
    // 40 × 6 gives 240 packed pixels, one per picture pixel.
    ASSERT_EQ(dab.size(), 240u);
    const uint32_t glass = drawnAlone(0, 0);
    // Rows top-down: the pixel of column c on the third row.
    auto at = [](const std::vector<uint32_t>& v, int column) { return v[2 * 40 + static_cast<size_t>(column) * 10 + 5]; };
    EXPECT_TRUE(near(at(dab, 0), glass));
    EXPECT_TRUE(near(at(dab, 1), glass));
    EXPECT_TRUE(near(at(dab, 2), drawnAlone(0, 0.4)));
    EXPECT_TRUE(near(at(dab, 3), drawnAlone(0, 0.4)));
    EXPECT_TRUE(near(at(hematoxylin, 1), drawnAlone(0.5, 0)));
    EXPECT_TRUE(near(at(hematoxylin, 2), glass));
    EXPECT_TRUE(near(at(hematoxylin, 3), drawnAlone(0.5, 0)));
    for (int column = 0; column < 4; ++column)
        EXPECT_TRUE(near(at(residual, column), glass)) << column; // the two stains explain everything

    // No fourth row, and a set that cannot be separated is refused.
    EXPECT_FALSE(DrawStainOnly(ViewOf(picture), setup, 3, dab, error));
    // Equal vectors for hematoxylin and DAB leave the stain matrix unable to separate them.
    setup.set.stains[1].vector = setup.set.stains[0].vector;
    EXPECT_FALSE(DrawStainOnly(ViewOf(picture), setup, 1, dab, error));
    EXPECT_NE(error.find("DAB"), std::string::npos) << error;
}

TEST(StainLegend, NamesTheScoredStainTheTiersAndTheHScore)
{
    StainSetup setup;
    // Tiers 0,1,2,3,3,0,0,0 count neg 4, 1+ 1, 2+ 1, 3+ 2; H-score 100·(1+2+3+3)/8 = 112.5, and 4
    // of 8 are positive = 50 %.
    StainScores scores = ScoreTiers({0, 1, 2, 3, 3, 0, 0, 0}, {});
    EXPECT_EQ(StainLegendLines(setup, scores, "targets"),
              (std::vector<std::string>{"DAB (nucleus), 8 targets", "neg 4, 1+ 1, 2+ 1, 3+ 2", "H-score 112.5, positive 50.0 %"}));
    // A single threshold gives only neg and pos, so tiers 0,1,1 score 100·2/3 ≈ 66.7 with 2 of 3
    // positive.
    setup.thresholds.values = {0.3};
    setup.compartment = StainCompartment::CytoplasmMean;
    scores = ScoreTiers({0, 1, 1}, {});
    EXPECT_EQ(StainLegendLines(setup, scores, "nuclei found"),
              (std::vector<std::string>{"DAB (cytoplasm), 3 nuclei found", "neg 1, pos 2", "H-score 66.7, positive 66.7 %"}));
}
