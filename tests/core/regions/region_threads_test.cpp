// Regions counted on several threads at once over one set, as pictures and slide fields are
// analysed in parallel: each call makes its own locator.
#include "core/regions/region_counts.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tintara;

// One set is counted alone for a reference, then four threads count the same objects over the same
// const set, and each result must match it; a difference would show state shared between counts.
TEST(RegionThreads, CountsOnSeveralThreadsOverOneSetAgree)
{
    Region tumour;
    // The tumour is a quadrilateral with a triangular hole, and the Ignore* rectangle cuts its
    // upper-left corner, so inclusion depends on both cuts.
    tumour.polygons = {{{{10, 10}, {300, 30}, {280, 290}, {20, 250}, {10, 10}}, {{{100, 100}, {150, 100}, {150, 150}, {100, 100}}}}};
    Region ignore;
    ignore.className = "Ignore*";
    ignore.polygons = {{{{0, 0}, {120, 0}, {120, 60}, {0, 60}, {0, 0}}, {}}};
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(set.build({tumour, ignore}, 320, 320, error, notes)) << error;
    std::vector<PlacedObject> objects;
    for (int y = 0; y < 320; y += 2)
        for (int x = 0; x < 320; x += 2)
            objects.push_back({static_cast<double>(x), static_cast<double>(y), (x + y) % 3});
    const RegionCounts alone = CountInRegions(set, objects);
    std::vector<RegionCounts> results(4);
    std::vector<std::thread> threads;
    for (RegionCounts& r : results)
        threads.emplace_back([&set, &objects, &r] { r = CountInRegions(set, objects); });
    for (std::thread& t : threads)
        t.join();
    for (const RegionCounts& r : results) {
        EXPECT_EQ(r.included, alone.included);
        EXPECT_EQ(r.regions, alone.regions);
        EXPECT_EQ(r.regionOf, alone.regionOf);
    }
    // A 2-pixel grid over 320 x 320 gives 25600 objects; more than 5000 included keeps the
    // comparison off near-empty tallies.
    EXPECT_GT(alone.included.objects, 5000u);
}
