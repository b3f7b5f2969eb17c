#include "core/scores/agreement.h"
#include "core/scores/score_card.h"
#include "core/stain/stain_measurement.h"

#include "core/stain/stain_scenes.h"

#include <gtest/gtest.h>

using namespace tintara;
using namespace tintara::testing;

namespace {

StainSetup EstimatedWhiteSetup()
{
    StainSetup setup;
    setup.estimateWhite = true;
    return setup;
}

const NucleiScene& Scene()
{
    static const NucleiScene scene = MakeNucleiScene();
    return scene;
}

const NucleiMeasurement& Measured()
{
    static const NucleiMeasurement m = MeasureNuclei(ViewOf(Scene().picture), EstimatedWhiteSetup());
    return m;
}

} // namespace

// The drawn picture's 101 nuclei, measured: the Ki-67 card counts the true positives (tiers 1+ to
// 3+) over all true nuclei.
TEST(SceneScores, CardCountsTheDrawnTiers)
{
    const NucleiMeasurement& m = Measured();
    ASSERT_TRUE(m.ok) << m.error;
    long long positives = 0;
    for (const TrueNucleus& n : Scene().nuclei)
        positives += n.tier > 0 ? 1 : 0;
    ScoreCardSettings settings{MarkerPresetOf(Marker::Ki67), 0};
    settings.preset.hotSpotRadiusMicrons = 80; // pixels: the picture has no size
    settings.preset.hotSpotMinCells = 10;
    const ScoreCard card = MakeScoreCard(ScoredNucleiOf(m), settings);
    // The card counts what was measured; the measurement finds the drawn nuclei but for a split
    // touching pair at most.
    long long measuredPositives = 0;
    for (int tier : m.tiers)
        measuredPositives += tier > 0 ? 1 : 0;
    EXPECT_EQ(card.global.count, static_cast<long long>(m.nuclei.size()));
    EXPECT_EQ(card.global.positives, measuredPositives);
    EXPECT_NEAR(static_cast<double>(card.global.count), static_cast<double>(Scene().nuclei.size()), 1.0);
    EXPECT_NEAR(static_cast<double>(card.global.positives), static_cast<double>(positives), 1.0);
    EXPECT_EQ(card.adequacy.adequacy, Adequacy::FewCells) << "101 nuclei, fewer than Ki-67's 500";
    ASSERT_TRUE(card.hotSpot);
    EXPECT_TRUE(card.hotSpot->spot.reachedMinimum);
    EXPECT_GE(card.hotSpot->share.percent, card.global.percent);
}

// A pathologist's points at the drawn centres with the drawn tiers, every seventh moved one tier
// up (3+ down to 2+): the measured nuclei match every point and the confusion is the flips'.
TEST(SceneScores, AgreementWithPointsFromTheDrawnTruth)
{
    const NucleiMeasurement& m = Measured();
    ASSERT_TRUE(m.ok) << m.error;
    const ReferenceClass classes[] = {ReferenceClass::Negative, ReferenceClass::Tier1, ReferenceClass::Tier2,
                                      ReferenceClass::Tier3};
    std::vector<ReferencePoint> points;
    std::vector<std::vector<long long>> expected(4, std::vector<long long>(4, 0));
    for (size_t k = 0; k < Scene().nuclei.size(); ++k) {
        const TrueNucleus& n = Scene().nuclei[k];
        int called = n.tier;
        if (k % 7 == 0)
            called = n.tier == 3 ? 2 : n.tier + 1;
        points.push_back({n.x, n.y, classes[called]});
        ++expected[static_cast<size_t>(called)][static_cast<size_t>(n.tier)];
    }
    const Agreement a = CompareWithReference(ScoredNucleiOf(m), points, 4);
    EXPECT_EQ(a.matched, static_cast<long long>(points.size()));
    EXPECT_EQ(a.missed, 0);
    EXPECT_EQ(a.extra, static_cast<long long>(m.nuclei.size()) - a.matched); // a split pair's other half at most
    EXPECT_LE(a.extra, 1);
    EXPECT_TRUE(a.tiers);
    EXPECT_EQ(a.confusion, expected);
    EXPECT_DOUBLE_EQ(a.kappa, CohenKappa(expected, true));
    EXPECT_GT(a.kappa, 0.8);
    EXPECT_LT(a.kappa, 1);
}

// A slide of the picture twice side by side, measured in fields of two sizes: the nuclei, and so
// the card with its hot spot, come out the same.
TEST(SceneScores, CardIsTheSameAtTwoFieldSizes)
{
    const NucleiScene& scene = Scene();
    PixelBuffer slide;
    slide.Create(2 * scene.width, scene.height);
    scene.picture.PaintPicture(slide, 0, 0);
    scene.picture.PaintPicture(slide, scene.width, 0);
    const FieldReader read = [&](const PixelRect& rect, PixelBuffer& pixels, std::string&) {
        pixels.Create(rect.width, rect.height);
        slide.PaintPicture(pixels, 0, 0, rect.width, rect.height, rect.left, rect.top);
        return true;
    };
    ScoreCardSettings settings{MarkerPresetOf(Marker::Ki67), 0.5};
    settings.preset.hotSpotRadiusMicrons = 60;
    settings.preset.hotSpotMinCells = 20;
    std::vector<std::vector<std::string>> cells;
    for (int field : {157, 300}) {
        const NucleiMeasurement m = MeasureNucleiInFields(slide.Width(), slide.Height(), field, read,
                                                          EstimatedWhiteSetup());
        ASSERT_TRUE(m.ok) << m.error;
        cells.push_back(ScoreCardCells(MakeScoreCard(ScoredNucleiOf(m), settings)));
    }
    EXPECT_EQ(cells[0], cells[1]);
    EXPECT_EQ(cells[0][3], std::to_string(2 * Measured().nuclei.size()));
}
