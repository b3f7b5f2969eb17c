#include "core/regions/region_counts.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

RegionRing box(double left, double top, double right, double bottom)
{
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
}

Region region(const std::string& name, const std::string& className, std::vector<RegionPolygon> polygons)
{
    Region r;
    r.name = name;
    r.className = className;
    r.polygons = std::move(polygons);
    return r;
}

bool inBox(double x, double y, double left, double top, double right, double bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

RegionSet build(std::vector<Region> regions, double width, double height)
{
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    EXPECT_TRUE(set.build(std::move(regions), width, height, error, notes)) << error;
    return set;
}

} // namespace

TEST(RegionCounts, PlantedNucleiCountAsTheirRegionsHoldThem)
{
    // Nuclei every 4 pixels over 200 x 200, their tier from their place; a tumour with a hole and
    // an Ignore* square over part of it.
    std::vector<PlacedObject> nuclei;
    for (int y = 1; y < 200; y += 4)
        for (int x = 2; x < 200; x += 4)
            nuclei.push_back({static_cast<double>(x), static_cast<double>(y), (x / 8 + y / 12) % 4});
    const RegionSet set = build({region("Tumour", "Tumor", {{box(20, 20, 140, 160), {box(60, 60, 100, 100)}}}),
                                 region("", "Ignore*", {{box(100, 0, 200, 40), {}}})},
                                200, 200);
    RegionTally truth;
    std::vector<int> regionOf;
    for (const PlacedObject& n : nuclei) {
        // A nucleus's centre is the middle of its pixel.
        const double cx = n.x + 0.5, cy = n.y + 0.5;
        const bool in = inBox(cx, cy, 20, 20, 140, 160) && !inBox(cx, cy, 60, 60, 100, 100) &&
                        !inBox(cx, cy, 100, 0, 200, 40);
        regionOf.push_back(in ? 0 : -1);
        if (in) {
            ++truth.objects;
            truth.byCategory.resize(4, 0);
            ++truth.byCategory[static_cast<size_t>(n.category)];
        }
    }
    const RegionCounts counts = CountInRegions(set, nuclei);
    EXPECT_EQ(counts.regions[0], truth);
    EXPECT_EQ(counts.included, truth);
    EXPECT_EQ(counts.regions[1], RegionTally{}); // the exclusion counts nothing
    EXPECT_EQ(counts.regionOf, regionOf);
    EXPECT_GT(truth.objects, 500u);
    // The area is the truth's too.
    EXPECT_DOUBLE_EQ(set.areaPx(0), 120 * 140 - 40 * 40 - 40 * 20);
}

TEST(RegionCounts, OverlappingRegionsEachCountWhatTheyHoldAndTheSmallestNamesIt)
{
    // A tissue region holding a tumour, a stroma region beside the tumour overlapping the tissue's
    // edge, and two equal squares over one place.
    const RegionSet set = build({region("Tissue", "", {{box(0, 0, 100, 100), {}}}),
                                 region("Tumour", "Tumor", {{box(20, 20, 40, 40), {}}}),
                                 region("Stroma", "Stroma", {{box(90, 0, 150, 50), {}}}),
                                 region("A", "", {{box(160, 160, 170, 170), {}}}),
                                 region("B", "", {{box(160, 160, 170, 170), {}}})},
                                200, 200);
    const std::vector<PlacedObject> objects = {
        {30, 30, 1},   // tumour, in the tissue
        {10, 10, 0},   // tissue only
        {95, 10, 2},   // tissue and stroma
        {120, 10, 0},  // stroma only
        {165, 165, 0}, // in A and B
        {190, 190, 0}, // in none
    };
    const RegionCounts counts = CountInRegions(set, objects);
    EXPECT_EQ(counts.regions[0].objects, 3u); // the tissue counts the tumour's and the stroma's in it
    EXPECT_EQ(counts.regions[1].objects, 1u);
    EXPECT_EQ(counts.regions[2].objects, 2u);
    EXPECT_EQ(counts.regions[3].objects, 1u);
    EXPECT_EQ(counts.regions[4].objects, 1u);
    EXPECT_EQ(counts.included.objects, 5u); // each once
    EXPECT_EQ(counts.included.byCategory, (std::vector<size_t>{3, 1, 1}));
    EXPECT_EQ(counts.regionOf, (std::vector<int>{1, 0, 2, 2, 3, -1}));
    EXPECT_EQ(counts.inIncluded, (std::vector<bool>{true, true, true, true, true, false}));
    EXPECT_EQ(NamingOrder(set), (std::vector<size_t>{3, 4, 1, 2, 0}));
}

TEST(RegionCounts, ARegionAndItsComplementShareEveryObjectOnce)
{
    std::vector<PlacedObject> objects;
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 100; x += 3)
            objects.push_back({static_cast<double>(x), static_cast<double>(y), 0});
    // The complement's edge runs along the region's, where pixel centres never lie; one object
    // lies exactly on the shared edge of two equal halves: each counts it, the first names it.
    const RegionSet set = build({region("In", "", {{box(10, 10, 50, 70), {}}}),
                                 region("Out", "", {{box(0, 0, 100, 100), {box(10, 10, 50, 70)}}})},
                                100, 100);
    const RegionCounts counts = CountInRegions(set, objects);
    EXPECT_EQ(counts.regions[0].objects + counts.regions[1].objects, objects.size());
    EXPECT_EQ(counts.included.objects, objects.size());
    const RegionSet halves = build({region("Left", "", {{box(0, 0, 50.5, 100), {}}}), region("Right", "", {{box(50.5, 0, 101, 100), {}}})},
                                   101, 100);
    const RegionCounts edge = CountInRegions(halves, {{50, 50, 0}});
    EXPECT_EQ(edge.regions[0].objects + edge.regions[1].objects, 2u); // its centre lies on both
    EXPECT_EQ(edge.included.objects, 1u);
    EXPECT_EQ(edge.regionOf, (std::vector<int>{0}));
}
