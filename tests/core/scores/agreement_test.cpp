/*
 * Tests how the program's scored nuclei are compared with a pathologist's reference points.
 * MatchPoints pairs points with nuclei within a reach, first maximising the number of pairs and
 * then minimising their total distance; CompareWithReference builds a confusion table from those
 * pairs, along with Cohen's kappa, both positive percentages, and notes on suspect input. A
 * brute-force search checks the matching on random small sets. A lattice of 200 nuclei with
 * planted disagreements checks the counts and kappa against figures worked by hand. CohenKappa and
 * BlandAltmanOf are also tested alone, on known tables and series.
 */
#include "core/scores/agreement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace tintara;

namespace {

// Every pairing within reach, tried one by one: the most pairs, then the least total distance.
void bestByTrying(const std::vector<PlanePoint>& points, const std::vector<PlanePoint>& nuclei, double reach,
                  size_t& bestCount, double& bestTotal)
{
    // Each point is either left unpaired or paired with any free nucleus within reach, and every
    // such choice is explored, so the cost grows exponentially; the caller keeps to at most six
    // points and six nuclei.
    bestCount = 0;
    bestTotal = 0;
    std::vector<bool> taken(nuclei.size(), false);
    std::function<void(size_t, size_t, double)> visit = [&](size_t p, size_t count, double total) {
        if (p == points.size()) {
            // A tie in both count and total keeps the first one found; only the count and the
            // total are compared, never the pairs themselves.
            if (count > bestCount || (count == bestCount && total < bestTotal)) {
                bestCount = count;
                bestTotal = total;
            }
            return;
        }
        // Trying the point unpaired first matters because the best pairing may need to skip a
        // point.
        visit(p + 1, count, total);
        for (size_t n = 0; n < nuclei.size(); ++n) {
            const double d = std::hypot(points[p].first - nuclei[n].first, points[p].second - nuclei[n].second);
            if (!taken[n] && d <= reach) {
                taken[n] = true;
                visit(p + 1, count + 1, total + d);
                // Freeing the nucleus again lets the sibling branches use it.
                taken[n] = false;
            }
        }
    };
    visit(0, 0, 0);
}

} // namespace

TEST(PointMatching, PairsAsManyAsPossibleThenTheNearest)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> place(0, 30);
    for (int trial = 0; trial < 300; ++trial) {
        // From 0 to 6 points and nuclei, so empty sets are tested as well.
        std::vector<PlanePoint> points(random() % 7), nuclei(random() % 7);
        for (PlanePoint& p : points)
            p = {place(random), place(random)};
        for (PlanePoint& n : nuclei)
            n = {place(random), place(random)};
        // The reach cycles from 4 to 13.
        const double reach = 4 + static_cast<double>(trial % 10);
        const PointMatching m = MatchPoints(points, nuclei, reach);
        size_t count = 0;
        double total = 0;
        bestByTrying(points, nuclei, reach, count, total);
        SCOPED_TRACE(trial);
        ASSERT_EQ(m.pairs.size(), count);
        double matchedTotal = 0;
        for (const PointPair& p : m.pairs) {
            EXPECT_LE(p.distance, reach);
            matchedTotal += p.distance;
        }
        // Only the totals are compared, because equal totals may come from different pairs.
        EXPECT_NEAR(matchedTotal, total, 1e-9);
        // Every point is either paired or missed, and every nucleus either paired or extra.
        EXPECT_EQ(m.missed.size() + m.pairs.size(), points.size());
        EXPECT_EQ(m.extra.size() + m.pairs.size(), nuclei.size());
        // Sets this small are always solved exactly, never by the greedy fallback.
        EXPECT_FALSE(m.greedy);
    }
}

TEST(PointMatching, WhereNearestFirstLosesAPairTheMatchingKeepsIt)
{
    // The nucleus at 4.5 is nearest to both points; taking it for the first leaves the second
    // without a nucleus in reach, while the first can take the one at -7.
    const std::vector<PlanePoint> points{{0, 0}, {10, 0}};
    const std::vector<PlanePoint> nuclei{{4.5, 0}, {-7, 0}, {100, 100}};
    const PointMatching m = MatchPoints(points, nuclei, 8);
    // A pair reads as point, nucleus, distance: point 0 takes the nucleus at -7 (distance 7) and
    // point 1 the one at 4.5 (distance 5.5), two pairs for a total of 12.5.
    EXPECT_EQ(m.pairs, (std::vector<PointPair>{{0, 1, 7}, {1, 0, 5.5}}));
    EXPECT_TRUE(m.missed.empty());
    EXPECT_EQ(m.extra, (std::vector<size_t>{2}));

    // Without nuclei, every point is missed.
    const PointMatching none = MatchPoints(points, {}, 8);
    EXPECT_EQ(none.missed, (std::vector<size_t>{0, 1}));

    // A group too large to solve exactly is paired nearest first, and says so.
    const PointMatching greedy = MatchPoints(points, nuclei, 8, 3);
    EXPECT_TRUE(greedy.greedy);
    // Nearest first, point 0 takes the nucleus at 4.5; point 1 is left with the nucleus at -7, 17
    // away, beyond the reach of 8.
    EXPECT_EQ(greedy.pairs, (std::vector<PointPair>{{0, 0, 4.5}}));
    EXPECT_EQ(greedy.missed, (std::vector<size_t>{1}));
}

namespace {

// 200 nuclei 20 px apart, each with a pathologist's point up to 3 px off it.
struct Study {
    std::vector<ScoredNucleus> nuclei;
    std::vector<ReferencePoint> points;
};

// A 20 by 10 grid with spacing 20; each point lies at most 2.1 px off per axis (about 2.97 px in
// all), well inside the reach of 6 and far from the next nucleus. The fixed seed gives the same
// offsets on every call.
Study lattice(const std::function<int(int)>& programTier, const std::function<ReferenceClass(int)>& reference)
{
    Study s;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> off(-2.1, 2.1);
    for (int k = 0; k < 200; ++k) {
        const double x = 20.0 * (k % 20) + 10, y = 20.0 * (k / 20) + 10;
        s.nuclei.push_back({x, y, programTier(k)});
        s.points.push_back({x + off(random), y + off(random), reference(k)});
    }
    return s;
}

} // namespace

// 100 negative and 100 positive nuclei; the pathologist calls 10 of each the other way (kappa
// (0.9 - 0.5) / (1 - 0.5) = 0.8), marks 3 points where the program found nothing and leaves 7
// nuclei it found unmarked.
TEST(Agreement, KnownFlipsGiveTheExpectedKappa)
{
    Study s = lattice([](int k) { return k < 100 ? 0 : 2; },
                      [](int k) {
                          const bool positive = k >= 100;
                          // k % 10 == 3 flips ten nuclei in each half.
                          const bool flipped = k % 10 == 3;
                          return positive != flipped ? ReferenceClass::Positive : ReferenceClass::Negative;
                      });
    // Three points far from any nucleus end up missed.
    for (int k = 0; k < 3; ++k)
        s.points.push_back({1000.0 + 50 * k, 1000, ReferenceClass::Positive});
    // Seven negative nuclei with no point nearby end up extra.
    for (int k = 0; k < 7; ++k)
        s.nuclei.push_back({2000.0 + 50 * k, 2000, 0});

    const Agreement a = CompareWithReference(s.nuclei, s.points, 6);
    EXPECT_EQ(a.matched, 200);
    EXPECT_EQ(a.missed, 3);
    EXPECT_EQ(a.extra, 7);
    EXPECT_FALSE(a.tiers);
    // Rows are the reference class and columns the program class, matching the column names
    // ref_r_program_p.
    EXPECT_EQ(a.confusion, (std::vector<std::vector<long long>>{{90, 10}, {10, 90}}));
    EXPECT_NEAR(a.kappa, 0.8, 1e-12);
    // Program: 100 positives of 200 + 7 nuclei is 48.3 %. Reference: 90 + 10 flipped + 3 missed
    // makes 103 positives of 203 points, 50.7 %. The difference is -2.4.
    EXPECT_NEAR(a.program.percent, 100.0 * 100 / 207, 1e-9);
    EXPECT_NEAR(a.reference.percent, 100.0 * 103 / 203, 1e-9);
    EXPECT_NEAR(a.indexDifference, 100.0 * 100 / 207 - 100.0 * 103 / 203, 1e-9);
    EXPECT_TRUE(a.notes.empty());

    const std::vector<std::string> cells = AgreementCells(a);
    ASSERT_EQ(cells.size(), AgreementColumns().size());
    // The table cells run row by row, four per row, so a two-class table leaves the last two cells
    // of each row empty and cell 12 starts the reference-positive row.
    EXPECT_EQ(std::vector<std::string>(cells.begin(), cells.begin() + 12),
              (std::vector<std::string>{"200", "3", "7", "negative/positive", "0.800", "48.3", "50.7", "-2.4", "90",
                                        "10", "", ""}));
    EXPECT_EQ(AgreementColumns()[8], "ref_0_program_0");
    EXPECT_EQ(AgreementColumns()[9], "ref_0_program_1");
    EXPECT_EQ(cells[12], "10");
}

// Tiers 50 each; the pathologist moves 10 negatives to 1+, 10 of 1+ to 2+ and 5 of 3+ to 2+.
// Linear weights: observed (175 + 25 x 2/3) / 200 = 0.958333, by chance 0.595833, kappa
// 0.3625 / 0.404167 = 0.896907.
TEST(Agreement, TiersAreComparedWithLinearWeights)
{
    // k / 50 gives program tiers 0 to 3, 50 nuclei each.
    const Study s = lattice([](int k) { return k / 50; },
                            [](int k) {
                                const int tier = k / 50, i = k % 50;
                                const ReferenceClass classes[] = {ReferenceClass::Negative, ReferenceClass::Tier1,
                                                                  ReferenceClass::Tier2, ReferenceClass::Tier3};
                                if ((tier == 0 || tier == 1) && i < 10)
                                    return classes[tier + 1];
                                if (tier == 3 && i < 5)
                                    return ReferenceClass::Tier2;
                                return classes[tier];
                            });
    const Agreement a = CompareWithReference(s.nuclei, s.points, 6);
    EXPECT_TRUE(a.tiers);
    EXPECT_EQ(a.confusion, (std::vector<std::vector<long long>>{
                               {40, 0, 0, 0}, {10, 40, 0, 0}, {0, 10, 50, 5}, {0, 0, 0, 45}}));
    EXPECT_NEAR(a.kappa, 0.8969072164948452, 1e-12);
    EXPECT_EQ(AgreementCells(a)[3], "tiers");

    // The same points against a program that scores one threshold: negative and positive only.
    const Agreement single = CompareWithReference(s.nuclei, s.points, 6, false);
    EXPECT_FALSE(single.tiers);
    EXPECT_EQ(single.confusion, (std::vector<std::vector<long long>>{{40, 0}, {10, 150}}));
    ASSERT_EQ(single.notes.size(), 1u);
    EXPECT_EQ(single.notes[0], "The reference marks tiers but the program scores one threshold: classes are compared "
                               "as negative and positive.");
}

TEST(Agreement, PointsOfAnotherPictureAndOneClassAreSaidSo)
{
    // Points shifted by half the spacing match nothing.
    Study s = lattice([](int k) { return k % 2; }, [](int k) { return k % 2 ? ReferenceClass::Positive : ReferenceClass::Negative; });
    for (ReferencePoint& p : s.points)
        p.x += 10;
    const Agreement shifted = CompareWithReference(s.nuclei, s.points, 6);
    EXPECT_EQ(shifted.matched, 0);
    EXPECT_TRUE(std::isnan(shifted.kappa));
    // An undefined kappa gives an empty cell.
    EXPECT_EQ(AgreementCells(shifted)[4], "");
    ASSERT_EQ(shifted.notes.size(), 1u);
    EXPECT_EQ(shifted.notes[0], "Only 0 of the 200 reference points lie within 6 pixels of a nucleus: is the "
                                "reference of this picture?");

    // Every nucleus and every point is negative, so kappa has no defined value.
    const Study same = lattice([](int) { return 0; }, [](int) { return ReferenceClass::Negative; });
    const Agreement one = CompareWithReference(same.nuclei, same.points, 6);
    EXPECT_TRUE(std::isnan(one.kappa));
    EXPECT_EQ(one.notes, (std::vector<std::string>{"Kappa is undefined: every matched nucleus is of one class."}));
}

TEST(Agreement, CohenKappaOfKnownTables)
{
    // Two classes: observed 35 / 50 = 0.7, by chance (25 x 30 + 25 x 20) / 2500 = 0.5.
    EXPECT_NEAR(CohenKappa({{20, 5}, {10, 15}}, false), (0.7 - 0.5) / 0.5, 1e-12);
    // Perfect agreement and agreement no better than chance.
    EXPECT_NEAR(CohenKappa({{5, 0, 0}, {0, 5, 0}, {0, 0, 5}}, true), 1, 1e-12);
    // Observed agreement 0.5 equals chance agreement 0.5, so kappa is 0.
    EXPECT_NEAR(CohenKappa({{25, 25}, {25, 25}}, false), 0, 1e-12);
    // With three classes and linear weights a near miss counts half: observed (30 + 10 / 2) / 40
    // = 0.875, by chance (20 x 20 + 10 x 30 + 10 x 20) / 1600 = 0.5625, kappa 0.3125 / 0.4375.
    EXPECT_NEAR(CohenKappa({{10, 10, 0}, {0, 10, 0}, {0, 0, 10}}, true), 0.3125 / 0.4375, 1e-12);
    // An empty table has no agreement to measure; a one-class table has chance agreement 1, so
    // kappa divides by zero.
    EXPECT_TRUE(std::isnan(CohenKappa({{0, 0}, {0, 0}}, false)));
    EXPECT_TRUE(std::isnan(CohenKappa({{7}}, false)));
}

TEST(Agreement, BlandAltmanBiasAndLimits)
{
    // The differences (first minus second) are -2, 2, -3, -1, with mean -1; the squared deviations
    // sum to 14, divided by n - 1 = 3. The limits are the bias ± 1.96 sd.
    const BlandAltman b = BlandAltmanOf({10, 20, 30, 40}, {12, 18, 33, 41});
    EXPECT_EQ(b.n, 4u);
    EXPECT_NEAR(b.bias, -1, 1e-12);
    EXPECT_NEAR(b.sd, std::sqrt(14.0 / 3), 1e-12);
    EXPECT_NEAR(b.low, -1 - 1.96 * std::sqrt(14.0 / 3), 1e-12);
    EXPECT_NEAR(b.high, -1 + 1.96 * std::sqrt(14.0 / 3), 1e-12);

    // The pair holding a NaN is dropped; with one pair left there is no sd, so the limits are NaN.
    const BlandAltman one = BlandAltmanOf({10, std::nan("")}, {12, 5});
    EXPECT_EQ(one.n, 1u) << "a picture without an index is left out";
    EXPECT_NEAR(one.bias, -2, 1e-12);
    EXPECT_TRUE(std::isnan(one.low));
    EXPECT_TRUE(std::isnan(BlandAltmanOf({}, {}).bias));
}
