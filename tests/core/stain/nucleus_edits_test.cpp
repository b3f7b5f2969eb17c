/*
 * Tests that manual nucleus edits (a changed tier, a deletion or a drawn addition) give a
 * measurement whose tiers, scores and per-nucleus "edited" labels match hand counts. FourNuclei
 * builds a small fixed measurement, and ApplyNucleusEdits turns it plus an ordered edit list into
 * a new measurement. NucleiCsv and NucleiUnderTargets then read that result. MeasureDrawnNucleus
 * needs a measurement already taken on the same picture and setup.
 */
#include "core/stain/nucleus_edits.h"
#include "core/stain/stain_tables.h"
#include "core/stain/stain_scenes.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

// Four nuclei of tiers 0, 1, 2, 3 and areas 10, 20, 30, 40 in a row.
NucleiMeasurement FourNuclei()
{
    NucleiMeasurement m;
    m.ok = true;
    std::string error;
    // A failed matrix is reported but the fixture still returns, so later checks fail with the
    // error attached.
    EXPECT_TRUE(MakeStainMatrix(DefaultStainSet(), m.matrix, error)) << error;
    for (int k = 0; k < 4; ++k) {
        NucleusValues v;
        // Centres lie at x 10, 30, 50, 70 on y 10, spaced 20 apart, which the target test relies
        // on.
        v.x = 20.0 * k + 10;
        v.y = 10;
        v.area = 10 * (k + 1);
        m.nuclei.push_back(v);
        m.tiers.push_back(k);
        m.scored.push_back(0.2 * k);
    }
    // Traced: tiers 0..3 give H-score 100·(0+1+2+3)/4 = 150 and 3 of 4 positive = 75 %; the
    // positive area is 20+30+40 = 90 of 100.
    m.scores = ScoreTiers(m.tiers, {10, 20, 30, 40});
    return m;
}


} // namespace

TEST(NucleusEdits, ScoresFollowTheEditsAsCountedByHand)
{
    const NucleiMeasurement found = FourNuclei();
    // These baseline values anchor every case below, which starts from the same unedited
    // measurement.
    ASSERT_DOUBLE_EQ(found.scores.hScore, 150);
    ASSERT_DOUBLE_EQ(found.scores.positivePercent, 75);

    NucleusEdit added;
    added.kind = NucleusEdit::Kind::Add;
    added.added.area = 50;
    added.tier = 3;
    added.outline = {{0, 0}, {5, 0}, {5, 5}, {0, 0}};
    // A deleted nucleus keeps its tier in tiers but leaves the object count, as the "delete" case
    // shows: tiers stay 0,1,2,3 while objects drops to 3.
    struct Case {
        const char* what;
        NucleusEdits edits;
        std::vector<int> tiers;
        std::vector<std::string> edited;
        double hScore, positive, indexByArea;
        int objects;
    };
    const Case cases[] = {
        // 0,1,2,3 -> 3,1,2,3: 100 (3+1+2+3)/4 = 225, all positive.
        {"tier up", {TierEdit(0, 3)}, {3, 1, 2, 3}, {"tier", "", "", ""}, 225, 100, 100, 4},
        // Marked negative by hand: 0,0,2,3 -> 125, 50 %, positive area 70 of 100.
        {"negative", {TierEdit(1, 0)}, {0, 0, 2, 3}, {"", "tier", "", ""}, 125, 50, 70, 4},
        // Deleted nucleus 3+ leaves 0,1,2: 100, 66.7 %, positive area 50 of 60.
        {"delete", {DeleteEdit(3)}, {0, 1, 2, 3}, {"", "", "", "deleted"}, 100, 200.0 / 3, 5000.0 / 60, 3},
        // Added 3+: 0,1,2,3,3 -> 180, 80 %, positive area 140 of 150.
        {"add", {added}, {0, 1, 2, 3, 3}, {"", "", "", "", "added"}, 180, 80, 14000.0 / 150, 5},
        // The added nucleus set negative stays "added"; the last tier given counts.
        {"add then tier", {added, TierEdit(4, 2), TierEdit(4, 0)}, {0, 1, 2, 3, 0}, {"", "", "", "", "added"}, 120,
         60, 9000.0 / 150, 5},
        // Edits naming no nucleus are passed over.
        {"nobody", {TierEdit(7, 3), DeleteEdit(-1)}, {0, 1, 2, 3}, {"", "", "", ""}, 150, 75, 90, 4},
    };
    for (const Case& c : cases) {
        // found is const and reused, so each case applies its edits to the original four nuclei,
        // not to the previous case's result.
        const NucleiMeasurement m = ApplyNucleusEdits(found, c.edits);
        EXPECT_EQ(m.tiers, c.tiers) << c.what;
        EXPECT_EQ(m.edited, c.edited) << c.what;
        EXPECT_EQ(m.scores.objects, c.objects) << c.what;
        EXPECT_NEAR(m.scores.hScore, c.hScore, 1e-9) << c.what;
        EXPECT_NEAR(m.scores.positivePercent, c.positive, 1e-9) << c.what;
        EXPECT_NEAR(m.scores.labellingIndexArea, c.indexByArea, 1e-9) << c.what;
    }
    // No edits: the measurement as found, with no edited column.
    EXPECT_TRUE(ApplyNucleusEdits(found, {}).edited.empty());
}

TEST(NucleusEdits, TheNucleiTableSaysWhatWasDone)
{
    NucleusEdit added;
    added.kind = NucleusEdit::Kind::Add;
    added.added.x = 3;
    added.added.y = 3;
    added.added.area = 25;
    added.tier = 2;
    added.outline = {{1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}};
    // Edits apply in order: nucleus 0 gets a new tier, nucleus 1 is deleted, and the addition
    // becomes a fifth row.
    const NucleiMeasurement m = ApplyNucleusEdits(FourNuclei(), {TierEdit(0, 2), DeleteEdit(1), added});
    const std::string csv = NucleiCsv(m);
    // The header is the text before the first CRLF, and its last comma-separated cell names the
    // added column.
    const std::string header = csv.substr(0, csv.find("\r\n"));
    EXPECT_EQ(header.substr(header.rfind(',') + 1), "edited");
    std::vector<std::string> lastCells;
    // Each row is read up to its CRLF, so this walk assumes every row, including the last, ends
    // with one.
    for (size_t at = csv.find("\r\n") + 2; at < csv.size();) {
        const size_t end = csv.find("\r\n", at);
        const std::string row = csv.substr(at, end - at);
        lastCells.push_back(row.substr(row.rfind(',') + 1));
        at = end + 2;
    }
    // The deleted nucleus keeps its row with the label "deleted", and the added one comes last.
    EXPECT_EQ(lastCells, (std::vector<std::string>{"tier", "deleted", "", "", "added"}));
    // A measurement never reviewed keeps the columns it had.
    EXPECT_EQ(NucleiCsv(FourNuclei()).find("edited"), std::string::npos);

}

TEST(NucleusEdits, ADeletedNucleusCarriesNoTarget)
{
    // Circles are top, left, diameter: {5, 25, 10} is centred at (30, 10), on nucleus 1, and {5,
    // 45, 10} at (50, 10), on nucleus 2.
    const std::vector<TargetCircle> circles{{5, 25, 10}, {5, 45, 10}};
    const NucleiMeasurement found = FourNuclei();
    EXPECT_EQ(NucleiUnderTargets(circles, found), (std::vector<int>{1, 2}));
    // The deleted nucleus's position in the result is kept, holding -1 instead of being dropped.
    EXPECT_EQ(NucleiUnderTargets(circles, ApplyNucleusEdits(found, {DeleteEdit(1)})), (std::vector<int>{-1, 2}));
}

TEST(NucleusEdits, ADrawnNucleusIsMeasuredOnItsPixels)
{
    const tintara::testing::NucleiScene scene = tintara::testing::MakeNucleiScene();
    StainSetup setup;
    // MeasureDrawnNucleus takes this measurement as input, so the picture is measured with the
    // same setup first.
    const NucleiMeasurement found = MeasureNuclei(ViewOf(scene.picture), setup);
    ASSERT_TRUE(found.ok) << found.error;
    // A circle of radius 3 inside each grid nucleus of the first row takes that nucleus's tier.
    for (int k = 0; k < 4; ++k) {
        const tintara::testing::TrueNucleus& n = scene.nuclei[static_cast<size_t>(k)];
        NucleusEdit edit;
        std::string error;
        ASSERT_TRUE(MeasureDrawnNucleus(ViewOf(scene.picture), found, setup, CirclePolygon(n.x, n.y, 3), edit, error))
            << error;
        EXPECT_EQ(edit.kind, NucleusEdit::Kind::Add);
        EXPECT_EQ(edit.tier, n.tier) << k;
        // A radius-3 polygon covers about π·9 ≈ 28 pixels, and pixel rounding explains the ±4.
        EXPECT_NEAR(edit.added.area, 28, 4) << k;
        EXPECT_NEAR(edit.added.x, n.x, 0.6);
        EXPECT_NEAR(edit.added.y, n.y, 0.6);
        // mean[1] is compared with the scene's per-tier amount of the second stain.
        EXPECT_NEAR(edit.added.mean[1], tintara::testing::kSceneDab[n.tier], 0.06) << k;
        EXPECT_EQ(edit.outline.front(), edit.outline.back());
    }
    // Off the picture, or too few corners: refused with a reason.
    NucleusEdit edit;
    std::string error;
    // A circle centred at (-50, -50) with radius 5 lies wholly outside the picture.
    EXPECT_FALSE(MeasureDrawnNucleus(ViewOf(scene.picture), found, setup, CirclePolygon(-50, -50, 5), edit, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // Two points cannot enclose an area.
    EXPECT_FALSE(MeasureDrawnNucleus(ViewOf(scene.picture), found, setup, {{1, 1}, {9, 9}}, edit, error));
    EXPECT_FALSE(error.empty());
}
