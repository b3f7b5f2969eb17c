#include "core/regions/spread_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

using namespace tintara;

namespace {

struct Nucleus {
    RegionPoint at;
    bool positive = false;
};

// Nuclei over a 512 x 512 picture, denser at the top, more often positive at the top left (as the
// quadrants of a real section differ), numbered top to bottom as detection numbers them.
std::vector<Nucleus> nuclei(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Nucleus> out;
    while (out.size() < n) {
        const double x = 512 * unit(random), y = 512 * unit(random);
        if (unit(random) > 1.5 - y / 512)
            continue;
        const double share = x < 256 ? (y < 256 ? 0.91 : 0.39) : (y < 256 ? 0.54 : 0.31);
        out.push_back({{x, y}, unit(random) < share});
    }
    std::sort(out.begin(), out.end(), [](const Nucleus& a, const Nucleus& b) { return a.at.y < b.at.y; });
    return out;
}

struct Summary {
    double x = 0, y = 0, positive = 0;
};

Summary summary(const std::vector<Nucleus>& all, const std::vector<size_t>& chosen)
{
    Summary s;
    for (size_t k : chosen) {
        s.x += all[k].at.x;
        s.y += all[k].at.y;
        s.positive += all[k].positive;
    }
    const double n = static_cast<double>(chosen.size());
    return {s.x / n, s.y / n, 100 * s.positive / n};
}

} // namespace

TEST(SpreadSample, TheChosenSpreadAsAllDoWhereTheFirstFoundWouldNot)
{
    const std::vector<Nucleus> all = nuclei(1500, 11);
    std::vector<RegionPoint> points;
    std::vector<size_t> every;
    for (size_t k = 0; k < all.size(); ++k) {
        points.push_back(all[k].at);
        every.push_back(k);
    }
    const Summary whole = summary(all, every);
    // The first 238 found lie at the top: their mean is far off and their positive share biased.
    std::vector<size_t> first(every.begin(), every.begin() + 238);
    EXPECT_GT(std::fabs(summary(all, first).y - whole.y), 0.25 * 512);
    EXPECT_GT(std::fabs(summary(all, first).positive - whole.positive), 8);
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<size_t> chosen = SpreadSample(points, 238, seed);
        ASSERT_EQ(chosen.size(), 238u);
        EXPECT_TRUE(std::is_sorted(chosen.begin(), chosen.end()));
        EXPECT_EQ(std::set<size_t>(chosen.begin(), chosen.end()).size(), 238u);
        const Summary s = summary(all, chosen);
        // The mean place within 1 % of the picture's side (random sets stray by 5 %); the positive
        // share, left to chance within each run, as near as a random set's at best.
        EXPECT_NEAR(s.x, whole.x, 0.01 * 512);
        EXPECT_NEAR(s.y, whole.y, 0.01 * 512);
        EXPECT_NEAR(s.positive, whole.positive, 7);
    }
}

TEST(SpreadSample, TheSameObjectsAndSeedGiveTheSameChoice)
{
    const std::vector<Nucleus> all = nuclei(800, 3);
    std::vector<RegionPoint> points;
    for (const Nucleus& n : all)
        points.push_back(n.at);
    EXPECT_EQ(SpreadSample(points, 100, 42), SpreadSample(points, 100, 42));
    EXPECT_NE(SpreadSample(points, 100, 42), SpreadSample(points, 100, 43));
    // As many or more asked than there are: all of them; none asked: none.
    EXPECT_EQ(SpreadSample(points, 800, 1).size(), 800u);
    EXPECT_EQ(SpreadSample(points, 5000, 1).size(), 800u);
    EXPECT_TRUE(SpreadSample(points, 0, 1).empty());
    // Objects all in one place still give k of them.
    const std::vector<RegionPoint> heap(50, RegionPoint{7, 7});
    EXPECT_EQ(SpreadSample(heap, 10, 1).size(), 10u);
}

TEST(SpreadSample, TheHilbertCurveVisitsNeighbourAfterNeighbour)
{
    // The curve fills the top-left 8 x 8 cells first, each step to a cell beside the last.
    std::vector<std::pair<uint32_t, uint32_t>> at(64);
    std::vector<bool> seen(64, false);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const uint64_t d = HilbertIndex(x, y);
            ASSERT_LT(d, 64u);
            EXPECT_FALSE(seen[d]);
            seen[d] = true;
            at[d] = {x, y};
        }
    for (size_t d = 1; d < 64; ++d) {
        const int dx = static_cast<int>(at[d].first) - static_cast<int>(at[d - 1].first);
        const int dy = static_cast<int>(at[d].second) - static_cast<int>(at[d - 1].second);
        EXPECT_EQ(std::abs(dx) + std::abs(dy), 1) << d;
    }
}
