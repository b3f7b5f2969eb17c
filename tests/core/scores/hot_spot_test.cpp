#include "core/scores/hot_spot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace tintara;

namespace {

// Nuclei on a jittered lattice of the given spacing over width x height pixels; a nucleus is
// positive with probability inside within radius of (cx, cy), else outside.
std::vector<ScoredNucleus> plantedField(double width, double height, double spacing, double cx, double cy,
                                        double radius, double inside, double outside, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.3 * spacing, 0.3 * spacing), unit(0, 1);
    std::vector<ScoredNucleus> nuclei;
    for (double y = spacing / 2; y < height; y += spacing)
        for (double x = spacing / 2; x < width; x += spacing) {
            ScoredNucleus n{x + jitter(random), y + jitter(random), 0};
            const bool hot = std::hypot(n.x - cx, n.y - cy) <= radius;
            const double u = unit(random);
            n.tier = u < (hot ? inside : outside) ? 1 + static_cast<int>(u * 10) % 3 : 0;
            nuclei.push_back(n);
        }
    return nuclei;
}

std::vector<ScoredNucleus> randomNuclei(size_t count, double size, double positive, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(0, size), unit(0, 1);
    std::vector<ScoredNucleus> nuclei;
    for (size_t k = 0; k < count; ++k) {
        const double x = place(random), y = place(random);
        nuclei.push_back({x, y, unit(random) < positive ? 2 : 0});
    }
    return nuclei;
}

} // namespace

// A Ki-67 field of 10 % with a disc of 40 % planted in it: the hot spot is that disc, its centre
// found within one nucleus (12 px here) and its index within 2 points of 40 %.
TEST(HotSpot, FindsAPlantedHotSpot)
{
    const double cx = 1330, cy = 970, radius = 250, spacing = 12;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::vector<ScoredNucleus> nuclei = plantedField(2200, 1900, spacing, cx, cy, radius, 0.4, 0.1, seed);
        HotSpotSettings settings;
        settings.radius = radius;
        settings.minCells = 500;
        const HotSpot h = FindHotSpot(nuclei, settings);
        ASSERT_TRUE(h.found);
        EXPECT_TRUE(h.reachedMinimum);
        EXPECT_LE(std::hypot(h.x - cx, h.y - cy), spacing);
        EXPECT_NEAR(100.0 * h.positives / h.count, 40, 2);
        EXPECT_GT(h.count, 1200) << "a disc of 250 px radius holds about 1,360 nuclei here";
        EXPECT_EQ(h.radius, radius);
    }
}

// The fast search gives the reference loop's hot spot exactly, on fields of every density and
// radius, with a grid kept to an included area, and with every disc short of the least count.
TEST(HotSpot, GridSearchEqualsTestingEveryNucleus)
{
    struct Case {
        size_t count;
        double size, radius, positive;
        long long minCells;
        bool halfIncluded;
        double gridStep; // 0: the default, a tenth of the radius
    };
    const Case cases[] = {
        {400, 300, 40, 0.3, 20, false, 0},     {400, 300, 40, 0.3, 20, true, 0},
        {2000, 1000, 15, 0.1, 5, false, 20},   {1500, 500, 120, 0.5, 200, false, 0},
        {300, 400, 60, 0.2, 1000, false, 0},   // none reaches the least count
        {50, 100, 500, 0.4, 10, false, 0},     // a radius beyond the field
        {800, 200, 0.7, 0.5, 1, false, 5},     // a radius below the nuclei's spacing
        {600, 300, 25, 0.0, 5, false, 0},      {600, 300, 25, 1.0, 5, false, 0}, // all negative; all positive
    };
    unsigned seed = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + ", radius " + std::to_string(c.radius));
        std::vector<ScoredNucleus> nuclei = randomNuclei(c.count, c.size, c.positive, seed++);
        // Nuclei exactly on the grid's points and at the disc's edge from them, where rounding decides.
        nuclei.push_back({c.radius, 0, 1});
        nuclei.push_back({0, c.radius / 10, 0});
        HotSpotSettings settings;
        settings.radius = c.radius;
        settings.minCells = c.minCells;
        settings.gridStep = c.gridStep;
        IncludedArea included;
        if (c.halfIncluded)
            included = [&](double x, double) { return x < c.size / 2; };
        const HotSpot fast = FindHotSpot(nuclei, settings, included);
        const HotSpot plain = FindHotSpotByEveryNucleus(nuclei, settings, included);
        EXPECT_EQ(fast, plain);
        EXPECT_EQ(fast.reachedMinimum, c.minCells != 1000);
        if (c.halfIncluded) {
            // The grid keeps to the left half; a nucleus's own centre is always a candidate.
            const bool onNucleus = std::any_of(nuclei.begin(), nuclei.end(),
                                               [&](const ScoredNucleus& n) { return n.x == fast.x && n.y == fast.y; });
            EXPECT_TRUE(fast.x < c.size / 2 || onNucleus);
        }
    }
}

TEST(HotSpot, OrderOfTheNucleiDoesNotMatter)
{
    std::vector<ScoredNucleus> nuclei = randomNuclei(3000, 800, 0.25, 99);
    HotSpotSettings settings;
    settings.radius = 90;
    settings.minCells = 100;
    const HotSpot first = FindHotSpot(nuclei, settings);
    std::mt19937 random(5);
    std::shuffle(nuclei.begin(), nuclei.end(), random);
    EXPECT_EQ(FindHotSpot(nuclei, settings), first);
    std::reverse(nuclei.begin(), nuclei.end());
    EXPECT_EQ(FindHotSpot(nuclei, settings), first);
}

TEST(HotSpot, ShortOfTheLeastCountGivesTheFullestDiscMarked)
{
    // Two clusters: 30 nuclei all positive, 60 with a third positive; neither reaches 100.
    std::vector<ScoredNucleus> nuclei;
    for (int k = 0; k < 30; ++k)
        nuclei.push_back({100.0 + k % 6, 100.0 + k / 6, 1});
    for (int k = 0; k < 60; ++k)
        nuclei.push_back({500.0 + k % 8, 500.0 + k / 8, k % 3 == 0 ? 3 : 0});
    HotSpotSettings settings;
    settings.radius = 20;
    settings.minCells = 100;
    const HotSpot h = FindHotSpot(nuclei, settings);
    ASSERT_TRUE(h.found);
    EXPECT_FALSE(h.reachedMinimum);
    EXPECT_EQ(h.count, 60);
    EXPECT_EQ(h.positives, 20);
    // With the least count at 30 the smaller, wholly positive cluster wins.
    settings.minCells = 30;
    const HotSpot small = FindHotSpot(nuclei, settings);
    EXPECT_TRUE(small.reachedMinimum);
    EXPECT_EQ(small.count, 30);
    EXPECT_EQ(small.positives, 30);

    EXPECT_FALSE(FindHotSpot({}, settings).found);
    settings.radius = 0;
    EXPECT_FALSE(FindHotSpot(nuclei, settings).found) << "no radius, no disc";
}

TEST(HotSpot, GridIsAnchoredAtThePictureOrigin)
{
    // Candidates are whole multiples of the step, wherever the nuclei begin, so that the fields of
    // a slide give the same ones.
    const std::vector<ScoredNucleus> nuclei{{37.5, 41.2, 0}, {263.9, 180.4, 1}};
    HotSpotSettings settings;
    settings.radius = 100;
    settings.gridStep = 25;
    const auto centres = HotSpotCandidates(nuclei, settings, {});
    ASSERT_FALSE(centres.empty());
    EXPECT_EQ(centres.front(), (std::pair<double, double>(25, 25)));
    for (size_t k = 0; k + nuclei.size() < centres.size(); ++k) {
        EXPECT_EQ(std::fmod(centres[k].first, 25), 0);
        EXPECT_EQ(std::fmod(centres[k].second, 25), 0);
    }
    EXPECT_EQ(centres[centres.size() - 2], (std::pair<double, double>(37.5, 41.2)));
    EXPECT_EQ(centres.back(), (std::pair<double, double>(263.9, 180.4)));
    EXPECT_EQ(centres.size(), 10u * 7u + 2u) << "x 25..250, y 25..175";
}
