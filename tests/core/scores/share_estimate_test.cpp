#include "core/scores/share_estimate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

using namespace tintara;

// Newcombe (1998), Table I: Wilson's score interval for 81/263, 15/148, 0/20 and 1/29.
TEST(ShareEstimate, WilsonIntervalMatchesPublishedValues)
{
    struct Case {
        long long k, n;
        double low, high; // percent
    };
    const Case cases[] = {{81, 263, 25.53, 36.62}, {15, 148, 6.24, 16.05}, {0, 20, 0, 16.11}, {1, 29, 0.61, 17.18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + "/" + std::to_string(c.n));
        const ShareEstimate s = EstimateShare(c.k, c.n);
        EXPECT_NEAR(s.low, c.low, 0.005);
        EXPECT_NEAR(s.high, c.high, 0.005);
        EXPECT_DOUBLE_EQ(s.percent, 100.0 * c.k / c.n);
    }
    EXPECT_EQ(EstimateShare(0, 20).low, 0);
    EXPECT_EQ(EstimateShare(20, 20).high, 100);
    EXPECT_NEAR(EstimateShare(20, 20).low, 100 - 16.11, 0.005) << "symmetric to 0 of 20";
    const ShareEstimate none = EstimateShare(0, 0);
    EXPECT_FALSE(none.counted());
    EXPECT_EQ(none.percent, 0);
    EXPECT_EQ(none.high, 0);
}

// The interval's promise: over repeated counts of the same tissue it holds the true share about
// 95 times in 100. Each count of n nuclei is drawn with a fixed seed, so the test gives the same
// result every run; an interval that is too narrow (a z of 1.64, 90 %) or too wide (z 2.58, 99 %)
// falls outside the bounds.
TEST(ShareEstimate, IntervalCoversTheTruthAbout95In100Draws)
{
    std::mt19937 random(20240611);
    const auto draw = [&](double p, long long n) {
        // Bernoulli trials from the generator's raw 32-bit words, the same on every standard library.
        const auto bound = static_cast<uint64_t>(p * 4294967296.0);
        long long k = 0;
        for (long long i = 0; i < n; ++i)
            k += random() < bound ? 1 : 0;
        return k;
    };
    const struct {
        double p;
        long long n;
    } settings[] = {{0.02, 500}, {0.1, 300}, {0.23, 1000}, {0.5, 200}, {0.8, 600}, {0.05, 2000}};
    for (const double z : {kZ95, 1.6449, 2.5758}) {
        int covered = 0, draws = 0;
        for (const auto& s : settings) {
            int coveredHere = 0;
            for (int d = 0; d < 100; ++d) {
                const ShareEstimate e = EstimateShare(draw(s.p, s.n), s.n, z);
                coveredHere += e.low <= 100 * s.p && 100 * s.p <= e.high ? 1 : 0;
            }
            if (z == kZ95) {
                EXPECT_GE(coveredHere, 89) << "p " << s.p << ", n " << s.n;
            }
            covered += coveredHere;
            draws += 100;
        }
        const double share = 100.0 * covered / draws;
        if (z == kZ95) {
            EXPECT_GE(share, 93.0);
            EXPECT_LE(share, 97.5);
        } else {
            EXPECT_TRUE(share < 93.0 || share > 97.5) << "z " << z << " covers " << share << " %";
        }
    }
}

TEST(ShareEstimate, AdequacyMarksFewCellsThenCutoffsInsideTheInterval)
{
    const std::vector<double> ki67{5, 20, 30};
    struct Case {
        long long k, n, minimum;
        Adequacy adequacy;
        std::vector<double> straddled;
    };
    const Case cases[] = {
        {230, 1000, 500, Adequacy::Ok, {}},          // 20.5–25.7 %: clear of 20
        {210, 1000, 500, Adequacy::NearCutoff, {20}}, // 18.6–23.6 %
        {100, 1000, 500, Adequacy::Ok, {}},           // 8.3–12.0 %
        {100, 400, 500, Adequacy::FewCells, {}},      // fewer than 500
        {20, 100, 500, Adequacy::FewCells, {20}},     // few, and 13.3–28.9 % holds 20 too
        {0, 0, 0, Adequacy::FewCells, {}},            // nothing counted
        {5, 50, 0, Adequacy::NearCutoff, {5, 20}},    // 4.3–21.4 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + "/" + std::to_string(c.n));
        const AdequacyJudgement j = JudgeAdequacy(EstimateShare(c.k, c.n), ki67, c.minimum);
        EXPECT_EQ(j.adequacy, c.adequacy);
        EXPECT_EQ(j.straddled, c.straddled);
        EXPECT_EQ(j.minimum, c.minimum);
    }
    EXPECT_EQ(AdequacyCell(Adequacy::Ok), "ok");
    EXPECT_EQ(AdequacyCell(Adequacy::FewCells), "few cells");
    EXPECT_EQ(AdequacyCell(Adequacy::NearCutoff), "near cut-off");
}
