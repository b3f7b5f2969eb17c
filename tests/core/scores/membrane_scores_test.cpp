/*
 * Checks the HER2 membrane score and the PD-L1 tumour proportion score. ScoreHer2 maps four
 * membrane class counts (none, incomplete faint, complete weak-to-moderate, complete intense) to a
 * score, and ScoreCardOfCounts turns counts plus a marker preset into a score card. ScoreCardCells
 * and ScoreCardLines then render the card as named table cells and as report sentences. The last
 * test draws synthetic slides, measures their nuclei and expects the card built from the measured
 * cells to give the same score as the drawn truth.
 */
#include "core/scores/her2_score.h"
#include "core/scores/marker_presets.h"
#include "core/scores/score_card.h"
#include "core/scores/score_card_text.h"

#include "core/stain/membrane_scenes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tintara;
using namespace tintara::testing;

namespace {

// Fills the counts in tier order 0 to 3, the order the cell names her2_none to
// her2_complete_intense follow.
TierCounts Classes(long long none, long long faint, long long moderate, long long intense)
{
    TierCounts c;
    c.tiers = {none, faint, moderate, intense};
    return c;
}

// Pairs the k-th value of ScoreCardCells with the k-th name of ScoreCardColumns, so the two must
// list the same columns in the same order.
std::map<std::string, std::string> CellsOf(const ScoreCard& card)
{
    std::map<std::string, std::string> cells;
    const std::vector<std::string> values = ScoreCardCells(card);
    for (size_t k = 0; k < values.size(); ++k)
        cells[ScoreCardColumns()[k]] = values[k];
    return cells;
}

} // namespace

// Each rule asks for more than 10 %: 11 cells of 100 are more, 10 and 9 are not.
TEST(Her2Score, EachRuleAtItsTenPercentBoundary)
{
    struct Case {
        TierCounts classes;
        const char* score;
    };
    // Faint: 1 of 100 is ultralow, and 10 of 100 (exactly 10 %) still is, while 11 make 1+.
    // Complete: 11 weak-to-moderate give 2+ and 11 intense give 3+. Both complete intensities add
    // up for 2+ (6 + 6 = 12 %). 80,10,10,0 stays 1+: 20 % is stained but only 10 % is complete.
    const Case cases[] = {
        {Classes(100, 0, 0, 0), "0 (null)"},
        {Classes(99, 1, 0, 0), "0 (ultralow)"},
        {Classes(91, 9, 0, 0), "0 (ultralow)"},
        {Classes(90, 10, 0, 0), "0 (ultralow)"},
        {Classes(89, 11, 0, 0), "1+"},
        {Classes(91, 0, 9, 0), "0 (ultralow)"},
        {Classes(89, 0, 11, 0), "2+"},
        {Classes(80, 10, 10, 0), "1+"},
        {Classes(89, 0, 0, 11), "3+"},
        {Classes(80, 0, 11, 9), "2+"},
        {Classes(50, 30, 10, 10), "2+"}, // 20 % complete, though neither intensity alone is above 10 %
        {Classes(70, 0, 20, 10), "2+"},
        {Classes(88, 0, 6, 6), "2+"},  // 12 % complete, of both intensities
        {Classes(89, 5, 0, 6), "1+"},  // 11 % stained
        {Classes(0, 0, 0, 100), "3+"},
    };
    for (const Case& c : cases) {
        const Her2Score h = ScoreHer2(c.classes);
        EXPECT_EQ(h.score, c.score) << c.classes.tiers[0] << "," << c.classes.tiers[1] << "," << c.classes.tiers[2]
                                    << "," << c.classes.tiers[3];
    }
    // With no cells counted, no score is given.
    EXPECT_EQ(ScoreHer2(Classes(0, 0, 0, 0)).score, "");
    // Here the complete membranes, 20 + 5 = 25 of 100, decide the 2+. The deciding share holds
    // those 25, with interval bounds on either side of 25, which at 100 cells is both the count
    // and the percent.
    const Her2Score h = ScoreHer2(Classes(70, 5, 20, 5));
    EXPECT_DOUBLE_EQ(h.classes[2].percent, 20);
    EXPECT_EQ(h.deciding.positives, 25); // 2+ rests on the complete membranes
    EXPECT_LT(h.deciding.low, 25);
    EXPECT_GT(h.deciding.high, 25);
}

TEST(Her2Score, CardGivesTheScoreClassSharesAndTheAdequacyOfTheDecidingShare)
{
    // The second member is microns per pixel; 0 here gives no pixel size.
    ScoreCardSettings settings{MarkerPresetOf(Marker::Her2), 0};
    // 12 of 100 complete: the interval (7-20 %) reaches across 10 %.
    ScoreCard card = ScoreCardOfCounts(Classes(80, 8, 10, 2), settings);
    std::map<std::string, std::string> cells = CellsOf(card);
    // Built from 80, 8, 10, 2: complete membranes total 10 + 2 = 12 %.
    EXPECT_EQ(cells["her2_score"], "2+");
    EXPECT_EQ(cells["her2_none"], "80.0");
    EXPECT_EQ(cells["her2_incomplete_faint"], "8.0");
    EXPECT_EQ(cells["her2_complete_weak_moderate"], "10.0");
    EXPECT_EQ(cells["her2_complete_intense"], "2.0");
    // The 7–20 % interval of the deciding share spans the 10 % cut-off, so adequacy reads near
    // cut-off.
    EXPECT_EQ(cells["adequacy"], "near cut-off");
    // The tps column belongs to PD-L1 and stays empty on a HER2 card.
    EXPECT_EQ(cells["tps"], "");
    // li_global holds the share with any staining, 8 + 10 + 2 = 20 of 100, while the score rests
    // on the 12 complete.
    EXPECT_EQ(cells["li_global"], "20.0");
    const std::vector<std::string> lines = ScoreCardLines(card);
    ASSERT_GE(lines.size(), 2u);
    // rfind(text, 0) == 0 checks only that the line starts with this text, leaving the interval's
    // upper bound free.
    EXPECT_EQ(lines[0].rfind("HER2 2+, complete membranes in 12.0 % of cells (95 % CI 7.0", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("100 cells counted"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("near the 10 % cut-off"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Membranes: none 80.0 %, incomplete faint 8.0 %, complete weak-to-moderate 10.0 %, "
                        "complete intense 2.0 %");
    // 300 of 1000 intense: well clear of the cut-off.
    card = ScoreCardOfCounts(Classes(600, 50, 50, 300), settings);
    EXPECT_EQ(CellsOf(card)["her2_score"], "3+");
    // 300 of 1000 intense is 30 %, far above 10 %, so the verdict is ok.
    EXPECT_EQ(CellsOf(card)["adequacy"], "ok");
    // Nothing counted: no score, a note.
    card = ScoreCardOfCounts(Classes(0, 0, 0, 0), settings);
    EXPECT_EQ(CellsOf(card)["her2_score"], "");
    // A card with no cells still explains itself through its notes.
    EXPECT_FALSE(card.notes.empty());
}

// The tumour proportion score: cells with any membrane staining, partial or complete, of all cells.
TEST(PdL1Score, TumourProportionAndItsCategoriesAtTheirBoundaries)
{
    const ScoreCardSettings settings{MarkerPresetOf(Marker::Pdl1), 0};
    struct Case {
        TierCounts classes;
        const char* tps;
        const char* category;
    };
    // TPS counts every class but none. 5 + 3 + 2 = 10 of 1000 is 1.0 % and already 1-49%. 200 +
    // 200 + 99 = 499 of 1000 is 49.9 %, the top of that band. 100 + 400 = 500 of 1000 reaches 50.0
    // % and >=50%.
    const Case cases[] = {
        {Classes(1000, 0, 0, 0), "0.0", "<1%"},    {Classes(991, 9, 0, 0), "0.9", "<1%"},
        {Classes(990, 5, 3, 2), "1.0", "1-49%"},   {Classes(501, 200, 200, 99), "49.9", "1-49%"},
        {Classes(500, 100, 0, 400), "50.0", ">=50%"}, {Classes(0, 10, 0, 0), "100.0", ">=50%"},
    };
    for (const Case& c : cases) {
        const ScoreCard card = ScoreCardOfCounts(c.classes, settings);
        std::map<std::string, std::string> cells = CellsOf(card);
        EXPECT_EQ(cells["tps"], c.tps);
        EXPECT_EQ(cells["category"], c.category) << c.tps;
        // A PD-L1 card gives no HER2 score.
        EXPECT_EQ(cells["her2_score"], "");
    }
    // 5 + 3 + 2 = 10 of 100 gives TPS 10.0 %, and the second line names the 1-49% category.
    const ScoreCard card = ScoreCardOfCounts(Classes(90, 5, 3, 2), settings);
    const std::vector<std::string> lines = ScoreCardLines(card);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("PD-L1 TPS 10.0 % (95 % CI", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "PD-L1 TPS 1-49%");
}

// Five drawn slides of packed cells, blurred by a pixel and noisy, scored from their measured
// membranes as from their drawn truth.
TEST(Her2Score, FiveDrawnSlidesScoreAsDrawn)
{
    struct Slide {
        const char* expected;
        std::array<double, 4> shares;
        int patch;
        unsigned seed;
    };
    // Shares give the fraction of drawn cells in each membrane class, in tier order; patch and
    // seed are passed straight into the scene options.
    const Slide slides[] = {
        {"0 (null)", {1, 0, 0, 0}, 1, 21},
        {"0 (ultralow)", {0.985, 0.015, 0, 0}, 1, 22},
        {"1+", {0.7, 0.3, 0, 0}, 1, 23},
        {"2+", {0.6, 0.1, 0.3, 0}, 6, 24},
        {"3+", {0.4, 0.1, 0.1, 0.4}, 6, 25},
    };
    const ScoreCardSettings settings{MarkerPresetOf(Marker::Her2), 0};
    for (const Slide& s : slides) {
        MembraneSceneOptions options;
        options.seed = s.seed;
        options.classShares = s.shares;
        options.patch = s.patch;
        options.blur = 1;
        const MembraneScene scene = MakeMembraneScene(options);
        TierCounts truth;
        // The drawn truth counts each cell in the tier slot indexed by its drawn membrane class.
        for (const TrueCell& c : scene.cells)
            ++truth.tiers[static_cast<size_t>(c.membraneClass)];
        // The drawing alone must already give the expected score, so a failure further down points
        // at the measurement, not the drawing.
        EXPECT_EQ(ScoreHer2(truth).score, s.expected) << "the drawing itself";
        const NucleiMeasurement m = MeasureNuclei(ViewOf(scene.picture), MembraneSceneSetup());
        ASSERT_TRUE(m.ok) << m.error;
        // The measured nuclei pass through ScoredNucleiOf into MakeScoreCard, the same path as
        // real slides rather than ScoreCardOfCounts.
        const ScoreCard card = MakeScoreCard(ScoredNucleiOf(m), settings);
        // The HER2 result is optional on the card; the assertion stops the test before it is read
        // when absent.
        ASSERT_TRUE(card.her2);
        EXPECT_EQ(card.her2->score, s.expected)
            << "measured: " << card.tiers.tiers[0] << "," << card.tiers.tiers[1] << "," << card.tiers.tiers[2] << ","
            << card.tiers.tiers[3] << "; drawn: " << truth.tiers[0] << "," << truth.tiers[1] << "," << truth.tiers[2]
            << "," << truth.tiers[3];
    }
}
