#include "core/regions/region_set.h"

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace

TEST(RegionSet, HoleAndExclusionClassesAreCutOutOfEveryRegion)
{
    // A 100 x 100 picture: a tumour square with a hole, a stroma square overlapping it, an
    // "Ignore*" square over both and an "Exclude" one, and a region of any class marked as one.
    std::vector<Region> regions = {
        region("T", "Tumor", {{box(10, 10, 60, 60), {box(20, 20, 30, 30)}}}),
        region("S", "Stroma", {{box(50, 50, 90, 90), {}}}),
        region("I", "Ignore*", {{box(40, 40, 55, 55), {}}}),
        region("E", "Exclude", {{box(80, 0, 100, 20), {}}}),
        region("M", "Tumor", {{box(85, 85, 100, 100), {}}}),
    };
    regions[4].exclusion = true;
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(set.build(regions, 100, 100, error, notes)) << error;
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(set.inclusions(), (std::vector<size_t>{0, 1}));
    // Tumour: 2500 - hole 100 - the part of the Ignore* square in it (15 x 15 less nothing) = 2175.
    EXPECT_DOUBLE_EQ(set.areaPx(0), 2500 - 100 - 225);
    // Stroma: 1600 - the Ignore* square's part (5 x 5) - the marked square's part (5 x 5).
    EXPECT_DOUBLE_EQ(set.areaPx(1), 1600 - 25 - 25);
    // The included area: the union (2400 + 1600 - 100 overlap) less the exclusions inside it.
    EXPECT_DOUBLE_EQ(set.includedAreaPx(), 2500 - 100 + 1600 - 100 - (225 + 25 - 25) - 25);

    RegionLocator locator = set.locator();
    struct Case {
        double x, y; // a pixel position: its centre is (x + 0.5, y + 0.5)
        bool included, tumour, stroma;
    };
    const Case cases[] = {
        {15, 15, true, true, false},   // in the tumour
        {25, 25, false, false, false}, // in its hole
        {45, 45, false, false, false}, // in the Ignore* square
        {57, 57, true, true, true},    // where tumour and stroma overlap
        {70, 70, true, false, true},   // stroma only
        {90, 90, false, false, false}, // in the region marked as an exclusion
        {90, 10, false, false, false}, // in the Exclude square, outside every region
        {5, 95, false, false, false},  // outside every region
    };
    std::vector<size_t> holding;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(locator.included(c.x, c.y), c.included);
        EXPECT_EQ(locator.holds(0, c.x, c.y), c.tumour);
        EXPECT_EQ(locator.holds(1, c.x, c.y), c.stroma);
        EXPECT_FALSE(locator.holds(2, c.x, c.y)); // an exclusion holds nothing
        locator.holding(c.x, c.y, holding);
        EXPECT_EQ(holding.size(), size_t(c.tumour) + size_t(c.stroma));
    }
}

TEST(RegionSet, BadGeometryIsRefusedNamingTheFileTheFeatureAndWhatIsWrong)
{
    struct Case {
        const char* what;
        RegionPolygon polygon;
        const char* message; // the whole message but for GEOS's own words at its end
    };
    const Case cases[] = {
        {"a bow tie", {{{10, 10}, {50, 50}, {50, 10}, {10, 50}, {10, 10}}, {}},
         "regions.geojson, feature 3 (\"Tumor\"): its outline crosses itself at (30, 30) (GEOS: Self-intersection)"},
        {"a hole outside its outline", {box(10, 10, 20, 20), {box(30, 30, 40, 40)}},
         "regions.geojson, feature 3 (\"Tumor\"): a hole lies outside its outline at ("},
        {"a hole cutting the polygon in two", {box(10, 10, 50, 50), {{{10, 30}, {30, 10}, {50, 30}, {30, 50}, {10, 30}}}},
         "regions.geojson, feature 3 (\"Tumor\"): its holes cut it in pieces at ("},
        {"all on one line", {{{10, 10}, {20, 20}, {30, 30}, {10, 10}}, {}},
         "regions.geojson, feature 3 (\"Tumor\"): its outline crosses itself at (20, 20)"},
        {"a ring of three points", {{{10, 10}, {20, 10}, {10, 10}}, {}},
         "regions.geojson, feature 3 (\"Tumor\"): its outline has 3 points (a ring needs four or more, the last one the first again)"},
        {"a ring not closed", {box(10, 10, 20, 20), {{{12, 12}, {14, 12}, {14, 14}, {12, 14}}}},
         "regions.geojson, feature 3 (\"Tumor\"): hole 1 is not closed: its last point is not its first"},
        {"NaN", {{{10, 10}, {20, 10}, {std::nan(""), 20}, {10, 10}}, {}},
         "regions.geojson, feature 3 (\"Tumor\"): its outline has a coordinate that is not a finite number"},
        {"off the picture", {box(200, 200, 300, 300), {}},
         "regions.geojson, feature 3 (\"Tumor\"): it lies outside the picture (100 x 100 pixels)"},
        {"far off and huge", {box(-1e8, -1e8, -1e7, -1e7), {}},
         "regions.geojson, feature 3 (\"Tumor\"): it lies outside the picture (100 x 100 pixels)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Region bad = region("", "Tumor", {c.polygon});
        bad.sourceFile = "regions.geojson";
        bad.sourceFeature = 3;
        RegionSet set;
        std::string error;
        std::vector<std::string> notes;
        EXPECT_FALSE(set.build({region("A", "", {{box(0, 0, 10, 10), {}}}), bad}, 100, 100, error, notes));
        EXPECT_EQ(error.substr(0, std::string(c.message).size()), c.message) << error;
        EXPECT_TRUE(set.regions().empty()); // nothing is left half built
    }
    // A second polygon of a MultiPolygon is named as such.
    Region multi = region("M", "", {{box(0, 0, 10, 10), {}}, {{{10, 10}, {50, 50}, {50, 10}, {10, 50}, {10, 10}}, {}}});
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    EXPECT_FALSE(set.build({multi}, 100, 100, error, notes));
    EXPECT_EQ(error.rfind("region 1 (\"M\"): polygon 2: its outline crosses itself at (30, 30)", 0), 0u) << error;
    // No region at all, and no picture size, are refused rather than taken for the whole picture.
    EXPECT_FALSE(set.build({}, 100, 100, error, notes));
    EXPECT_EQ(error, "no region was given");
    EXPECT_FALSE(set.build({multi}, 0, 100, error, notes));
}

TEST(RegionSet, PartsBeyondThePictureAreCutWithANote)
{
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(set.build({region("Edge", "", {{box(-10, 60, 50, 120), {}}})}, 100, 100, error, notes)) << error;
    EXPECT_DOUBLE_EQ(set.areaPx(0), 50 * 40);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "region 1 (\"Edge\") reaches beyond the picture's edge: only its part on the picture counts");
    RegionLocator locator = set.locator();
    EXPECT_TRUE(locator.holds(0, 0, 99));
    EXPECT_FALSE(locator.holds(0, 0, 100)); // off the picture
}

TEST(RegionSet, OnlyExclusionsLeaveThePictureLessThem)
{
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(set.build({region("", "Ignore*", {{box(0, 0, 50, 100), {}}})}, 100, 100, error, notes)) << error;
    EXPECT_TRUE(set.onlyExclusions());
    EXPECT_DOUBLE_EQ(set.includedAreaPx(), 5000);
    EXPECT_DOUBLE_EQ(set.areaPx(0), 5000); // an exclusion's own area
    RegionLocator locator = set.locator();
    EXPECT_FALSE(locator.included(10, 10));
    EXPECT_TRUE(locator.included(60, 10));
    EXPECT_FALSE(locator.included(100, 10)); // off the picture

    // Exclusions over everything leave nothing, and say so; a region wholly excluded is noted too.
    ASSERT_TRUE(set.build({region("All", "Exclude", {{box(0, 0, 100, 100), {}}})}, 100, 100, error, notes));
    EXPECT_DOUBLE_EQ(set.includedAreaPx(), 0);
    EXPECT_EQ(notes.back(), "the exclusions cover the whole picture: nothing is left to count");
    notes.clear();
    ASSERT_TRUE(set.build({region("T", "Tumor", {{box(10, 10, 20, 20), {}}}), region("", "Ignore*", {{box(0, 0, 50, 50), {}}})},
                          100, 100, error, notes));
    EXPECT_EQ(notes, (std::vector<std::string>{"region 1 (\"T\") lies wholly in exclusions: it holds nothing"}));
}

TEST(RegionSet, ARegionAndItsComplementAddUpToThePicture)
{
    // A region with a hole, and its complement on the picture: the hole and the frame around it.
    const RegionPolygon ring{box(20, 10, 80, 70), {box(40, 30, 60, 50)}};
    const std::vector<RegionPolygon> complement = {{box(0, 0, 100, 100), {box(20, 10, 80, 70)}}, {box(40, 30, 60, 50), {}}};
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(set.build({region("In", "", {ring}), region("Out", "", complement)}, 100, 100, error, notes)) << error;
    EXPECT_DOUBLE_EQ(set.areaPx(0), 3600 - 400);
    EXPECT_DOUBLE_EQ(set.areaPx(0) + set.areaPx(1), 100 * 100);
    EXPECT_DOUBLE_EQ(set.includedAreaPx(), 100 * 100);
    // Every pixel's centre lies in exactly one of the two.
    RegionLocator locator = set.locator();
    size_t in = 0, out = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool a = locator.holds(0, x, y), b = locator.holds(1, x, y);
            EXPECT_NE(a, b) << x << "," << y;
            in += a;
            out += b;
        }
    EXPECT_EQ(in, 3200u);
    EXPECT_EQ(out, 6800u);
}

TEST(RegionSet, CountedPolygonsAndFieldsMeetingTheIncludedArea)
{
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(set.build({region("T", "", {{box(100, 100, 300, 300), {}}}), region("", "Ignore*", {{box(150, 150, 250, 250), {}}})},
                          1000, 1000, error, notes))
        << error;
    const std::vector<RegionPolygon> counted = set.countedPolygons(0);
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_EQ(counted[0].holes.size(), 1u); // the exclusion became a hole
    ASSERT_EQ(set.includedPolygons().size(), 1u);
    RegionLocator locator = set.locator();
    // Slide fields of 100 x 100: those meeting the region, not those inside the exclusion only.
    EXPECT_TRUE(locator.meets(0, 0, 101, 101));
    EXPECT_FALSE(locator.meets(0, 0, 99, 99));
    EXPECT_FALSE(locator.meets(160, 160, 80, 80)); // inside the exclusion
    EXPECT_TRUE(locator.meets(120, 120, 100, 100));
    EXPECT_FALSE(locator.meets(500, 500, 100, 100));
}

TEST(RegionSet, ExclusionClassesAreExcludeAndEveryIgnoreClass)
{
    struct Case {
        const char* className;
        bool exclusion;
    };
    const Case cases[] = {{"Ignore*", true}, {"Ignore", true},   {"ignore*", true},  {"Ignore artefact", true},
                          {"Exclude", true}, {"exclude", true},  {"Excluded", false}, {"Tumor", false},
                          {"", false},       {"Region*", false}, {"Not Ignore*", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(IsExclusionClass(c.className), c.exclusion);
    }
    Region marked = region("M", "Tumor", {});
    EXPECT_FALSE(IsExclusion(marked));
    marked.exclusion = true;
    EXPECT_TRUE(IsExclusion(marked));
}

TEST(RegionSet, AreasInSquareMillimetresAndScaledToLevelZero)
{
    // 4000 x 2000 pixels of 0.25 x 0.5 micrometres: a millimetre by a millimetre.
    EXPECT_DOUBLE_EQ(AreaMm2(4000.0 * 2000.0, 0.25, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(AreaMm2(1e6, 0.5, 0.5), 0.25);
    const Region small = region("S", "", {{box(1, 2, 3, 4), {box(1.5, 2.5, 2, 3)}}});
    const Region big = ScaledRegion(small, 8);
    EXPECT_EQ(big.polygons[0].outline, box(8, 16, 24, 32));
    EXPECT_EQ(big.polygons[0].holes[0], box(12, 20, 16, 24));
    EXPECT_EQ(big.name, "S");
    EXPECT_EQ(VertexCount(big), 10u);
}

TEST(RegionSet, AFailedBuildLeavesNoNoteAndNoRegion)
{
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(set.build({region("A", "", {{box(0, 0, 10, 10), {}}})}, 100, 100, error, notes));
    // The first region reaches beyond the edge, the second is broken: no note of the first stays.
    EXPECT_FALSE(set.build({region("Edge", "", {{box(-10, 0, 10, 10), {}}}),
                            region("Bad", "", {{{{10, 10}, {50, 50}, {50, 10}, {10, 50}, {10, 10}}, {}}})},
                           100, 100, error, notes));
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(set.regions().empty());
    EXPECT_DOUBLE_EQ(set.includedAreaPx(), 0);
    EXPECT_THROW(set.locator(), std::runtime_error);
}
