/*
 * Checks the marker presets: the fixed list of marker names, and the score card kind, cut-offs,
 * minimum count and hot-spot defaults each preset carries. It also checks both lookups, by name
 * and by enum. It then tests the ER and PR category bands at their edges through CategoryOf, and
 * the rules ParseCutoffs applies to a typed list of cut-offs. Each test fetches presets afresh
 * from the lookups and shares no state with the others.
 */
#include "core/scores/marker_presets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tintara;

TEST(MarkerPresets, EachMarkerHasItsCardAndDefaults)
{
    // EXPECT_EQ on vectors compares order as well as content, so the names must come back in
    // exactly this order.
    EXPECT_EQ(MarkerNames(), (std::vector<std::string>{"generic", "ki67", "er", "pr", "her2", "pdl1"}));
    const MarkerPreset ki67 = *MarkerPresetOfName("ki67");
    EXPECT_EQ(ki67.kind, ScoreCardKind::Proliferation);
    EXPECT_EQ(ki67.cutoffs, (std::vector<double>{5, 20, 30}));
    EXPECT_EQ(ki67.minimumCount, 500);
    EXPECT_TRUE(ki67.hotSpot);
    EXPECT_EQ(ki67.hotSpotRadiusMicrons, 250);
    EXPECT_EQ(ki67.hotSpotMinCells, 500);
    EXPECT_TRUE(ki67.categories.empty());
    // ER and PR share the 1 and 10 cut-offs, and neither searches a hot spot.
    for (const char* name : {"er", "pr"}) {
        const MarkerPreset p = *MarkerPresetOfName(name);
        EXPECT_EQ(p.kind, ScoreCardKind::HormoneReceptor) << name;
        EXPECT_EQ(p.cutoffs, (std::vector<double>{1, 10})) << name;
        EXPECT_FALSE(p.hotSpot) << name;
    }
    const MarkerPreset generic = *MarkerPresetOfName("generic");
    EXPECT_EQ(generic.kind, ScoreCardKind::Generic);
    EXPECT_TRUE(generic.cutoffs.empty());
    EXPECT_EQ(MarkerPresetOf(Marker::Er).title, "ER");
    const MarkerPreset her2 = *MarkerPresetOfName("her2"), pdl1 = *MarkerPresetOfName("pdl1");
    EXPECT_EQ(her2.kind, ScoreCardKind::MembraneClasses);
    EXPECT_EQ(her2.cutoffs, (std::vector<double>{10}));
    EXPECT_EQ(pdl1.kind, ScoreCardKind::TumourProportion);
    EXPECT_EQ(pdl1.cutoffs, (std::vector<double>{1, 50}));
    // ScoresMembranes is true for the two membrane kinds and false for the proliferation kind.
    EXPECT_TRUE(ScoresMembranes(her2.kind) && ScoresMembranes(pdl1.kind) && !ScoresMembranes(ki67.kind));
    // The name lookup is exact: another case, an empty name or a hyphenated spelling all find
    // nothing, and the result tests false.
    for (const char* unknown : {"her3", "HER2", "KI67", "", "ki-67", "pd-l1"})
        EXPECT_FALSE(MarkerPresetOfName(unknown)) << unknown;
}

// ASCO/CAP: negative "< 1%", low positive "1% to 10%", positive above; PR in the same bands.
TEST(MarkerPresets, HormoneReceptorCategoriesAtTheirBoundaries)
{
    const MarkerPreset er = MarkerPresetOf(Marker::Er), pr = MarkerPresetOf(Marker::Pr);
    struct Case {
        long long positives, count;
        const char* er;
        const char* pr;
    };
    // Each pair reads as positives over count. 9 of 1000 is 0.9 % and still negative, while 10 of
    // 1000 is exactly 1.0 % and already low positive, so 1 % opens the middle band. 100 of 1000
    // (10.0 %) stays low positive and 101 (10.1 %) is positive, so 10 % still belongs to the
    // middle band.
    const Case cases[] = {
        {0, 1000, "negative", "negative"},         {9, 1000, "negative", "negative"},           // 0.9 %
        {10, 1000, "low positive", "low positive"}, {100, 1000, "low positive", "low positive"}, // 1.0 %, 10.0 %
        {101, 1000, "positive", "positive"},        {1000, 1000, "positive", "positive"},        // 10.1 %, 100 %
        {1, 100, "low positive", "low positive"},   {10, 100, "low positive", "low positive"},   // exactly 1 %, 10 %
        {99999, 10000000, "negative", "negative"},  {1000001, 10000000, "positive", "positive"}, // 0.99999 %, 10.00001 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.positives) + " of " + std::to_string(c.count));
        EXPECT_EQ(CategoryOf(c.positives, c.count, er.categories), c.er);
        EXPECT_EQ(CategoryOf(c.positives, c.count, pr.categories), c.pr);
    }
    // With nothing counted there is no share, and CategoryOf returns the empty string.
    EXPECT_EQ(CategoryOf(0, 0, er.categories), "") << "nothing counted, no category";
    // A preset with no categories yields an empty category whatever the share, here 50 %.
    EXPECT_EQ(CategoryOf(5, 10, MarkerPresetOf(Marker::Ki67).categories), "");
}

TEST(MarkerPresets, CutoffsAreRisingPercentages)
{
    struct Case {
        const char* text;
        bool ok;
        std::vector<double> cutoffs;
    };
    // "" and "none" both mean no cut-offs. Values must rise strictly ("20,5" and "5,5" fail) and
    // lie strictly between 0 and 100 ("0,10" and "10,100" fail). They must be split by single
    // commas; "2,5" reads as the two numbers 2 and 5, and "1e1" is accepted as 10.
    const Case cases[] = {
        {"5,20,30", true, {5, 20, 30}}, {"1, 10", true, {1, 10}}, {"2.5", true, {2.5}}, {"", true, {}},
        {"none", true, {}},             {"20,5", false, {}},      {"5,5", false, {}},   {"0,10", false, {}},
        {"10,100", false, {}},          {"5,,20", false, {}},     {"5,", false, {}},    {"5;20", false, {}},
        {"2,5", true, {2, 5}},          {"nan", false, {}},       {"1e1", true, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The output starts as {99}, so a success that leaves it unchanged shows up as a mismatch.
        std::vector<double> cutoffs{99};
        std::string error;
        EXPECT_EQ(ParseCutoffs(c.text, cutoffs, error), c.ok) << error;
        if (c.ok)
            EXPECT_EQ(cutoffs, c.cutoffs);
        else
            EXPECT_FALSE(error.empty());
    }
}
