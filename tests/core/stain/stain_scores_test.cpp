/*
 * Tests how object values become tiers and how tiers become scores. TierOf and CheckThresholds
 * settle the tier borders. ScoreTiers turns a list of tiers, plus optional areas, into counts,
 * positive share, H-score, Allred proportion and intensity, and labelling indices. Compartment
 * names are checked to map back to their compartments.
 */
#include "core/stain/stain_scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace tintara;

TEST(StainScores, AValueEqualToAThresholdGoesUp)
{
    // By the cases below, the default thresholds put the tier borders at 0.2, 0.4 and 0.6.
    const StainThresholds three;
    // A single threshold gives only two tiers, 0 below 0.3 and 1 from 0.3 up.
    const StainThresholds single{{0.3}};
    struct Case {
        double value;
        int tier, singleTier;
    };
    // A value exactly on a border takes the higher tier, so 0.2 is tier 1 while 0.1999 stays 0.
    // Negative values stay at tier 0, and 5.0 stops at the top tier 3.
    const Case cases[] = {{-0.1, 0, 0}, {0.0, 0, 0}, {0.1999, 0, 0}, {0.2, 1, 0}, {0.3, 1, 1},
                          {0.4, 2, 1},  {0.5999, 2, 1}, {0.6, 3, 1}, {5.0, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TierOf(c.value, three), c.tier);
        EXPECT_EQ(TierOf(c.value, single), c.singleTier);
    }
    std::string error;
    EXPECT_TRUE(CheckThresholds(three, error));
    EXPECT_TRUE(CheckThresholds(single, error));
    // Each of these must be refused with a message. The lists are: a repeated value, a falling
    // list, two thresholds (one or three are accepted), an empty list, a NaN, a negative border
    // and a lone negative threshold.
    for (const StainThresholds& bad : {StainThresholds{{0.2, 0.2, 0.6}}, StainThresholds{{0.6, 0.4, 0.2}},
                                       StainThresholds{{0.2, 0.4}}, StainThresholds{{}},
                                       StainThresholds{{0.2, std::nan(""), 0.6}}, StainThresholds{{-1, 0, 1}},
                                       StainThresholds{{-0.1}}}) {
        error.clear();
        EXPECT_FALSE(CheckThresholds(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(StainScores, PositiveShareHScoreAllredAndLabellingIndex)
{
    // A real picture's counts: 132 negative, 81 at 1+, 64 at 2+, 17 at 3+.
    std::vector<int> tiers;
    tiers.insert(tiers.end(), 132, 0);
    tiers.insert(tiers.end(), 81, 1);
    tiers.insert(tiers.end(), 64, 2);
    tiers.insert(tiers.end(), 17, 3);
    // Worked: 81 + 64 + 17 = 162 positives of 294 is 55.102 %. The H-score is (1·81 + 2·64 + 3·17)
    // / 294 · 100 = 260 / 294 · 100 = 88.435. A share between 1/3 and 2/3 gives proportion 4.
    const StainScores s = ScoreTiers(tiers, {});
    EXPECT_EQ(s.objects, 294);
    EXPECT_EQ(s.tiers, (std::array<int, 4>{132, 81, 64, 17}));
    EXPECT_NEAR(s.positivePercent, 55.102, 0.001);
    EXPECT_NEAR(s.hScore, 88.435, 0.001);
    EXPECT_EQ(s.allredProportion, 4);
    EXPECT_EQ(s.allredIntensity, 1); // mean tier of the positives 260 / 162 = 1.6
    EXPECT_EQ(s.allred, 5);
    // With no areas given, the labelling index by count is the same number as the positive share.
    EXPECT_EQ(s.labellingIndexCount, s.positivePercent);
    EXPECT_EQ(s.labellingIndexArea, 0) << "no areas, no index by area";

    // By area: two small positives and one large negative.
    const StainScores area = ScoreTiers({1, 3, 0}, {10, 30, 60});
    EXPECT_NEAR(area.labellingIndexArea, 40, 1e-12);
    EXPECT_NEAR(area.labellingIndexCount, 200.0 / 3, 1e-12);

    // No objects must give zeros rather than dividing by zero.
    const StainScores none = ScoreTiers({}, {});
    EXPECT_EQ(none.objects, 0);
    EXPECT_EQ(none.positivePercent, 0);
    EXPECT_EQ(none.hScore, 0);
    EXPECT_EQ(none.allred, 0);
}

TEST(StainScores, AllredBandsMeetAtTheirBorders)
{
    // positives out of N, their tiers -> proportion and intensity score.
    struct Case {
        int positives, objects, tier;
        int proportion, intensity;
    };
    // The proportion bands are: 0 for none, 1 below 1 %, 2 from 1 % to below 10 %, 3 from 10 % to
    // below 1/3, 4 from 1/3 to below 2/3, and 5 from 2/3 up. Each border value takes the higher
    // band. When all positives share one tier, the intensity equals that tier.
    const Case cases[] = {
        {0, 10, 1, 0, 0},     // none
        {1, 101, 1, 1, 1},    // just under 1 %
        {1, 100, 2, 2, 2},    // exactly 1 %
        {1, 11, 3, 2, 3},     // under 10 %
        {1, 10, 3, 3, 3},     // exactly 10 %
        {1, 3, 1, 4, 1},      // exactly 1/3
        {2, 3, 2, 5, 2},      // exactly 2/3
        {99, 150, 2, 4, 2},   // just under 2/3
        {5, 5, 3, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.positives) + " of " + std::to_string(c.objects));
        std::vector<int> tiers(static_cast<size_t>(c.objects), 0);
        // The first `positives` objects get the case's tier and the rest stay negative, so the
        // mean tier of the positives is exactly that tier.
        std::fill(tiers.begin(), tiers.begin() + c.positives, c.tier);
        const StainScores s = ScoreTiers(tiers, {});
        EXPECT_EQ(s.allredProportion, c.proportion);
        EXPECT_EQ(s.allredIntensity, c.intensity);
        EXPECT_EQ(s.allred, c.proportion + c.intensity);
    }
    // Mean tiers of the positives at 7/3 and 5/3 exactly stay in the lower intensity.
    EXPECT_EQ(ScoreTiers({3, 2, 2}, {}).allredIntensity, 2);  // 7/3
    EXPECT_EQ(ScoreTiers({3, 3, 2}, {}).allredIntensity, 3);
    EXPECT_EQ(ScoreTiers({2, 2, 1}, {}).allredIntensity, 1);  // 5/3
    EXPECT_EQ(ScoreTiers({2, 2, 2}, {}).allredIntensity, 2);
}

TEST(StainScores, CompartmentNames)
{
    // Every compartment must survive the trip to its name and back.
    for (StainCompartment c : {StainCompartment::NucleusMean, StainCompartment::NucleusMax, StainCompartment::CellMean,
                               StainCompartment::CytoplasmMean, StainCompartment::Membrane})
        EXPECT_EQ(CompartmentOfName(CompartmentName(c)), c);
    EXPECT_EQ(CompartmentName(StainCompartment::NucleusMax), "nucleus_max");
    EXPECT_EQ(CompartmentName(StainCompartment::Membrane), "membrane");
    // An unknown name yields a result that tests false rather than a compartment.
    EXPECT_FALSE(CompartmentOfName("halo"));
}
