/*
 * Tests reading regions from GeoJSON text and files, writing them back, and finding a picture's
 * regions file in a folder. Each read passes text and a file name to ReadRegionsGeoJson, which
 * either fills a RegionsRead with regions and notes or returns false with one error string. Most
 * tests compare that string whole, so any change of wording breaks them. The helpers below build a
 * Feature from pieces of JSON text and a closed axis-aligned ring to compare read outlines
 * against. The writing test feeds RegionsGeoJson's output straight back through the reader, so
 * both directions are checked together.
 */
#include "core/regions/regions_folder.h"
#include "core/regions/regions_geojson_reader.h"
#include "core/regions/regions_geojson_writer.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <regex>

using namespace tintara;
using tintara::testing::TempFolder;

namespace {

// A 50 x 50 outline from (10, 10) to (60, 60) whose points run in box's order, so a read outline
// equals box(10, 10, 60, 60); its 10 x 10 hole runs the other way round, and only the hole's count
// is checked.
const char* const kSquare = "[[[10,10],[60,10],[60,60],[10,60],[10,10]],[[20,20],[20,30],[30,30],[30,20],[20,20]]]";

// Five points: top-left, top-right, bottom-right, bottom-left, and top-left again, since a closed
// ring repeats its first point last.
RegionRing box(double left, double top, double right, double bottom)
{
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
}

// Pieces are joined without escaping, so properties must already be JSON members, and an empty
// string gives an empty properties object.
std::string feature(const std::string& geometryType, const std::string& coordinates, const std::string& properties)
{
    return "{\"type\":\"Feature\",\"geometry\":{\"type\":\"" + geometryType + "\",\"coordinates\":" + coordinates +
           "},\"properties\":{" + properties + "}}";
}

} // namespace

// Of six features only the two polygon annotations become regions; the detections, the cell and
// the MultiPoint annotation are tallied into one note instead of failing the read.
TEST(RegionsGeoJson, QuPathExportGivesItsAnnotationsAsRegionsAndLeavesOutItsCells)
{
    // As QuPath 0.4 exports a picture's objects: the annotations, and the detections and cells
    // inside them, and a point annotation of the counting tool.
    const std::string text =
        "{\"type\":\"FeatureCollection\",\"features\":[\n"
        "{\"type\":\"Feature\",\"id\":\"2b8c5f0e-4a1d-4c27-9f0b-6d3e2a1c9e77\",\"geometry\":{\"type\":\"Polygon\","
        "\"coordinates\":" + std::string(kSquare) + "},\"properties\":{\"objectType\":\"annotation\",\"name\":\"Front\","
        "\"classification\":{\"name\":\"Tumor\",\"color\":[200,0,0]},\"isLocked\":false,"
        "\"measurements\":{\"Area \\u00b5m^2\":1234.5,\"Num Detections\":7,\"Label\":\"x\"}}},\n" +
        feature("MultiPolygon", "[[[[0,0],[5,0],[5,5],[0,5],[0,0]]],[[[70,70],[80,70],[80,80],[70,80],[70,70]]]]",
                "\"objectType\":\"annotation\",\"classification\":{\"name\":\"Ignore*\",\"colorRGB\":-4934476}") + ",\n" +
        feature("Polygon", "[[[12,12],[14,12],[14,14],[12,14],[12,12]]]", "\"objectType\":\"detection\"") + ",\n" +
        feature("Polygon", "[[[15,15],[17,15],[17,17],[15,17],[15,15]]]", "\"objectType\":\"cell\"") + ",\n" +
        feature("Polygon", "[[[18,18],[19,18],[19,19],[18,19],[18,18]]]", "\"objectType\":\"detection\"") + ",\n" +
        feature("MultiPoint", "[[1,1],[2,2]]", "\"objectType\":\"annotation\",\"classification\":{\"name\":\"Tumor\"}") +
        "\n]}";
    RegionsRead read;
    std::string error;
    ASSERT_TRUE(ReadRegionsGeoJson(text, "slide.geojson", read, error)) << error;
    ASSERT_EQ(read.regions.size(), 2u);
    const Region& front = read.regions[0];
    // The Feature's id is kept as written, outside the properties.
    EXPECT_EQ(front.id, "2b8c5f0e-4a1d-4c27-9f0b-6d3e2a1c9e77");
    EXPECT_EQ(front.name, "Front");
    EXPECT_EQ(front.className, "Tumor");
    EXPECT_EQ(front.colour, (std::array<int, 3>{200, 0, 0}));
    // The Polygon becomes one polygon of the region, its second ring a hole.
    ASSERT_EQ(front.polygons.size(), 1u);
    EXPECT_EQ(front.polygons[0].outline, box(10, 10, 60, 60));
    ASSERT_EQ(front.polygons[0].holes.size(), 1u);
    EXPECT_EQ(front.polygons[0].holes[0].size(), 5u);
    // Numbers only, in the order written.
    EXPECT_EQ(front.measurements, (std::vector<RegionMeasurement>{{"Area \xc2\xb5m^2", 1234.5}, {"Num Detections", 7}}));
    // The label joins the file name, the feature's 1-based place in the file and the name in
    // quotes.
    EXPECT_EQ(RegionLabel(front), "slide.geojson, feature 1 (\"Front\")");

    const Region& ignore = read.regions[1];
    EXPECT_EQ(ignore.className, "Ignore*");
    EXPECT_TRUE(IsExclusion(ignore));
    EXPECT_EQ(ignore.colour, (std::array<int, 3>{180, 180, 180})); // QuPath's older packed colour
    // Both members of the MultiPolygon stay in one region as two polygons rather than becoming two
    // regions.
    EXPECT_EQ(ignore.polygons.size(), 2u);
    // sourceFeature counts every feature in the file from 1, so this is 2 although it is the
    // second region read.
    EXPECT_EQ(ignore.sourceFeature, 2);

    // Left-out kinds are counted in one note with singular and plural wording; the read itself
    // still succeeds.
    EXPECT_EQ(read.notes, (std::vector<std::string>{"slide.geojson: left out, as they are not regions: 1 cell object, "
                                                     "2 detection objects, 1 point or line annotation"}));
}

// Each case wraps the same Polygon differently; all must give exactly one region with the same
// outline and one hole, differing only in the class name.
TEST(RegionsGeoJson, EveryFormOfTheFileAndOfTheClassGivesTheSameRegion)
{
    const std::string polygon = "{\"type\":\"Polygon\",\"coordinates\":" + std::string(kSquare) + "}";
    struct Case {
        const char* form;
        std::string text;
        const char* className;
    };
    // In the 0.2 case the second feature is left out by its id, so one region is still expected; a
    // class given by names is joined with ": ", properties may be null, and a third number per
    // point is dropped.
    const Case cases[] = {
        {"a single Feature", feature("Polygon", kSquare, "\"classification\":{\"name\":\"Stroma\"}"), "Stroma"},
        {"a bare Polygon", polygon, ""},
        {"QuPath's plain array", "[" + feature("Polygon", kSquare, "\"objectType\":\"annotation\"") + "]", ""},
        {"features before type", "{\"features\":[" + feature("Polygon", kSquare, "") + "],\"type\":\"FeatureCollection\"}", ""},
        {"QuPath 0.2, whose id names the object's kind and whose class may be given as text",
         "[{\"type\":\"Feature\",\"id\":\"PathAnnotationObject\",\"geometry\":" + polygon +
             ",\"properties\":{\"classification\":\"Necrosis\",\"isLocked\":false,\"measurements\":[]}},"
             "{\"type\":\"Feature\",\"id\":\"PathCellObject\",\"geometry\":" + polygon + ",\"properties\":{}}]",
         "Necrosis"},
        {"a derived class given by its names",
         feature("Polygon", kSquare, "\"classification\":{\"names\":[\"Tumor\",\"Positive\"]}"), "Tumor: Positive"},
        {"a GeometryCollection", "{\"type\":\"Feature\",\"geometry\":{\"type\":\"GeometryCollection\",\"geometries\":[" +
                                     polygon + "]},\"properties\":null}",
         ""},
        {"a third number for height", feature("Polygon", "[[[10,10,0],[60,10,0],[60,60,0],[10,60,0],[10,10,0]],"
                                                         "[[20,20,1],[20,30,1],[30,30,1],[30,20,1],[20,20,1]]]", ""),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        RegionsRead read;
        std::string error;
        ASSERT_TRUE(ReadRegionsGeoJson(c.text, "r.geojson", read, error)) << error;
        ASSERT_EQ(read.regions.size(), 1u);
        // An empty class name is expected wherever no classification is given.
        EXPECT_EQ(read.regions[0].className, c.className);
        ASSERT_EQ(read.regions[0].polygons.size(), 1u);
        EXPECT_EQ(read.regions[0].polygons[0].outline, box(10, 10, 60, 60));
        EXPECT_EQ(read.regions[0].polygons[0].holes.size(), 1u);
    }
}

// Every case must fail, and the error is compared whole.
TEST(RegionsGeoJson, DoubtfulFilesAreRefusedNamingTheFileAndTheFeature)
{
    const std::string good = feature("Polygon", "[[[0,0],[9,0],[9,9],[0,9],[0,0]]]", "");
    // A valid feature goes first, so each broken one sits at feature 2 and the message must count
    // features correctly.
    const auto collection = [&](const std::string& second) {
        return "{\"type\":\"FeatureCollection\",\"features\":[" + good + ",\n" + second + "]}";
    };
    // A message ending in "byte " names the byte where the text at `at` begins.
    struct Case {
        const char* what;
        std::string text;
        std::string message;
        // When set, the 0-based position of this text in the case's text plus one is appended to
        // the message, so the byte named is 1-based.
        const char* at = nullptr;
    };
    // Cutting the two-feature text just before the second "[9,9]" ends it inside an array; the
    // byte expected is one past the last byte kept, where a value should begin.
    const std::string cut = collection(good);
    // 1e400 fails as a number out of range, while 1e12 parses and is refused as a coordinate; for
    // "-Infinity" the byte named is where "Infinity" begins; errors met outside any feature name
    // only the file.
    const Case cases[] = {
        {"a ring not closed", collection(feature("Polygon", "[[[0,0],[9,0],[9,9],[0,9]]]", "\"name\":\"Tumour\"")),
         "r.geojson, feature 2 (\"Tumour\"): its outline is not closed: its last point (0, 9) is not its first (0, 0)"},
        {"a hole of three points", collection(feature("Polygon", "[[[0,0],[9,0],[9,9],[0,9],[0,0]],[[1,1],[2,1],[1,1]]]", "")),
         "r.geojson, feature 2: hole 1 has 3 points (a ring needs four or more, the last one the first again)"},
        {"NaN", collection(feature("Polygon", "[[[0,0],[NaN,0],[9,9],[0,0]]]", "")),
         "r.geojson, feature 2: the text is no GeoJSON: NaN or Infinity, which JSON has no number for at byte ", "NaN"},
        {"-Infinity", collection(feature("Polygon", "[[[0,0],[-Infinity,0],[9,9],[0,0]]]", "")),
         "r.geojson, feature 2: the text is no GeoJSON: NaN or Infinity, which JSON has no number for at byte ", "Infinity"},
        {"a leading zero", collection(feature("Polygon", "[[[0,0],[010.5,0],[9,9],[0,0]]]", "")),
         "r.geojson, feature 2: the text is no GeoJSON: a number with a leading zero at byte ", "10.5"},
        {"a number beyond a double", collection(feature("Polygon", "[[[0,0],[1e400,0],[9,9],[0,0]]]", "")),
         "r.geojson, feature 2: the text is no GeoJSON: a number out of range at byte ", "1e400"},
        {"a coordinate beyond any picture", collection(feature("Polygon", "[[[0,0],[1e12,0],[9,9],[0,0]]]", "")),
         "r.geojson, feature 2: its outline has a coordinate (1e+12) far beyond any picture"},
        {"uneven nesting", collection(feature("Polygon", "[[[0,0],[9,0],9,[0,0]]]", "")),
         "r.geojson, feature 2: the text is no GeoJSON: coordinates nested unevenly at byte ", "9,[0,0]]]}"},
        {"a MultiPolygon nested as a Polygon", collection(feature("MultiPolygon", "[[[0,0],[9,0],[9,9],[0,0]]]", "")),
         "r.geojson, feature 2: its coordinates are not nested as a MultiPolygon's are"},
        {"a Polygon without coordinates", collection(feature("Polygon", "[]", "\"name\":\"E\"")),
         "r.geojson, feature 2 (\"E\"): its Polygon has no coordinates"},
        {"an unknown geometry", collection(feature("Circle", "[1,2]", "")),
         "r.geojson, feature 2: its geometry is of a type GeoJSON does not have (Circle)"},
        {"a feature that is no Feature", collection("{\"type\":\"Thing\"}"),
         "r.geojson, feature 2: it is neither a GeoJSON Feature nor a geometry"},
        {"text cut short in the second feature", cut.substr(0, cut.rfind("[9,9]")),
         "r.geojson, feature 2: the text is no GeoJSON: the text ends where a value should be at byte "
             + std::to_string(cut.rfind("[9,9]") + 1)},
        {"text after the end", good + "]",
         "r.geojson: the text is no GeoJSON: text after the end of the JSON at byte " + std::to_string(good.size() + 1)},
        {"no region at all",
         "[" + feature("Polygon", "[[[0,0],[9,0],[9,9],[0,0]]]", "\"objectType\":\"detection\"") + "," +
             feature("Point", "[1,2]", "") + "]",
         "r.geojson: it holds no region (a Polygon or MultiPolygon annotation); left out: 1 detection object, 1 point "
         "or line annotation"},
        {"an empty collection", "{\"type\":\"FeatureCollection\",\"features\":[]}",
         "r.geojson: it holds no region (a Polygon or MultiPolygon annotation)"},
        {"a collection without features", "{\"type\":\"FeatureCollection\"}",
         "r.geojson: its FeatureCollection has no list of features"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegionsRead read;
        std::string error;
        EXPECT_FALSE(ReadRegionsGeoJson(c.text, "r.geojson", read, error));
        // Without at, the message is compared as it stands.
        const std::string message = c.at ? c.message + std::to_string(c.text.find(c.at) + 1) : c.message;
        EXPECT_EQ(error, message);
    }
    // Properties of more values than any file needs, which a tree of values would hold at a
    // hundred bytes each.
    std::string many = "\"list\":[1";
    // The list starts with one value and gains 100000 more, so the properties alone pass the limit
    // of 100000 values.
    for (int k = 0; k < 100000; ++k)
        many += ",1";
    RegionsRead read;
    std::string error;
    EXPECT_FALSE(ReadRegionsGeoJson(collection(feature("Polygon", "[[[0,0],[9,0],[9,9],[0,0]]]", many + "]")), "r.geojson",
                                    read, error));
    // Only the message's start is compared, as its byte number is not worked out here.
    EXPECT_EQ(error.rfind("r.geojson, feature 2: the text is no GeoJSON: more than 100000 values besides its coordinates "
                          "at byte ", 0), 0u)
        << error;
}

// The point limit applies to all features of a file together: 600000 + 400001 = 1000001, one over.
TEST(RegionsGeoJson, MoreThanAMillionPointsAreRefusedAtTheFeatureThatPassesThem)
{
    // Two features: 600,000 points and 400,001, one point too many in all.
    const auto ring = [](size_t points) {
        // A ring of n points: (0, 0) first and last, and n - 2 points between that alternate x
        // between 1000 and 0 with y counting up.
        std::string text = "[[[0,0]";
        // About 16 bytes per point, so the text is not reallocated as it grows.
        text.reserve(points * 16);
        char number[24];
        // Written as k + 1 < points so the unsigned bound cannot wrap for a points of 0.
        for (size_t k = 1; k + 1 < points; ++k) {
            text += k % 2 ? ",[1000," : ",[0,";
            // to_chars writes k's digits without a terminator, and append copies up to the end it
            // returns; 24 bytes hold any size_t's digits.
            text.append(number, std::to_chars(number, number + sizeof number, k).ptr);
            text += ']';
        }
        return text + ",[0,0]]]";
    };
    const std::string first = feature("Polygon", ring(600000), "");
    RegionsRead read;
    std::string error;
    EXPECT_FALSE(ReadRegionsGeoJson("[" + first + "," + feature("Polygon", ring(400001), "\"name\":\"Last\"") + "]", "big.geojson",
                                    read, error));
    // The error names the feature whose points take the total past the limit, with its name.
    EXPECT_EQ(error, "big.geojson, feature 2 (\"Last\"): the regions hold more than 1000000 points, more than the program takes");
    // Exactly the limit is read (the points themselves are not checked here).
    ASSERT_TRUE(ReadRegionsGeoJson("[" + first + "," + feature("Polygon", ring(400000), "") + "]", "big.geojson", read, error))
        << error;
    // 600000 + 400000 points are read, and VertexCount, which counts each closing point, adds up
    // to exactly kMaxRegionVertices.
    EXPECT_EQ(VertexCount(read.regions[0]) + VertexCount(read.regions[1]), kMaxRegionVertices);
}

// Four regions cover a name with a quote, a newline and non-ASCII bytes, values that need full
// precision, an exclusion class with two holes and two polygons, an exclusion flag on another
// class, and a given id.
TEST(RegionsGeoJson, WrittenRegionsReadBackTheSame)
{
    std::vector<Region> regions(4);
    regions[0].name = "Front \"A\"\n\xc3\xa9";
    regions[0].className = "Tumor";
    // The polygons are compared with exact equality, so the writer must keep every digit of these
    // doubles; the ring has four points, closed.
    regions[0].polygons = {{{{0.1, 0.2}, {1e-7, 12345.678}, {3.3333333333333335, 7}, {0.1, 0.2}}, {}}};
    regions[0].measurements = {{"Area px^2", 123.25}, {"Count", 7}};
    regions[1].className = "Ignore*";
    regions[1].polygons = {{box(0, 0, 100, 100), {box(10, 10, 20, 20), box(30, 30, 40, 40)}}, {box(200, 0, 300, 50), {}}};
    regions[2].name = "Marked";
    regions[2].className = "Stroma";
    regions[2].exclusion = true;
    regions[2].polygons = {{box(5, 5, 6, 6), {}}};
    regions[3].polygons = {{box(1, 2, 3, 4), {}}};
    regions[3].id = "0b9d4a8e-1f0c-4f6e-8a8e-5a9f4c3b2d1e";

    // The picture name is the seed for ids of regions that have none.
    const std::string text = RegionsGeoJson(regions, "picture.png");
    RegionsRead read;
    std::string error;
    ASSERT_TRUE(ReadRegionsGeoJson(text, "out.geojson", read, error)) << error << "\n" << text;
    ASSERT_EQ(read.regions.size(), regions.size());
    // Everything written is a polygon annotation, so nothing is left out and no note is made.
    EXPECT_TRUE(read.notes.empty());
    for (size_t k = 0; k < regions.size(); ++k) {
        SCOPED_TRACE(k);
        const Region& r = read.regions[k];
        EXPECT_EQ(r.polygons, regions[k].polygons);
        EXPECT_EQ(r.name, regions[k].name);
        EXPECT_EQ(r.className, regions[k].className);
        EXPECT_EQ(r.exclusion, regions[k].exclusion);
        EXPECT_EQ(IsExclusion(r), IsExclusion(regions[k]));
        EXPECT_EQ(r.measurements, regions[k].measurements);
        // Regions 0 to 2 have no id and must get StableRegionId of the picture name and their
        // index; region 3 keeps its own.
        EXPECT_EQ(r.id, regions[k].id.empty() ? StableRegionId("picture.png", k) : regions[k].id);
    }
    // As QuPath reads it: annotations, the class with a colour.
    EXPECT_NE(text.find("\"properties\":{\"objectType\":\"annotation\",\"name\":\"Marked\",\"classification\":"
                        "{\"name\":\"Stroma\",\"color\":[150,200,150]},\"exclusion\":true"),
              std::string::npos)
        << text;
    // The same regions give the same text, ids included.
    EXPECT_EQ(RegionsGeoJson(regions, "picture.png"), text);
}

TEST(RegionsGeoJson, StableIdsAreUuidsOfTheSeedAndThePlace)
{
    // Lowercase hex in groups of 8-4-4-4-12, with 8 as the version digit and 8, 9, a or b as the
    // variant digit.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string id = StableRegionId("a.png", 0);
    EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    // The same seed and index always give the same id; changing either changes it.
    EXPECT_EQ(StableRegionId("a.png", 0), id);
    EXPECT_NE(StableRegionId("a.png", 1), id);
    EXPECT_NE(StableRegionId("b.png", 0), id);
}

TEST(RegionsGeoJson, FilesAreReadAndFoundByThePictureName)
{
    TempFolder folder;
    const std::string text = feature("Polygon", kSquare, "\"name\":\"T\"");
    // e.geojson.geojson lets a picture already ending in .geojson find its file with the suffix
    // added again.
    for (const char* name : {"a.geojson", "b.svs.geojson", "c.geojson", "c.ome.tif.geojson", "e.geojson.geojson"})
        TempFolder::write(folder.file(name), text);
    // A folder with a regions file's name, to show that only files are found.
    std::filesystem::create_directory(folder.file("d.geojson"));
    struct Case {
        const char* picture;
        const char* found; // "" for none
    };
    // c.ome.tif finds c.geojson although c.ome.tif.geojson exists too; C.png finds nothing
    // although c.geojson exists, so the match keeps letter case.
    const Case cases[] = {
        {"/pictures/a.png", "a.geojson"},   {"a", "a.geojson"},
        {"b.svs", "b.svs.geojson"},         {"c.ome.tif", "c.geojson"}, // QuPath strips both parts
        {"C.png", ""},                      {"d.png", ""}, // a folder is no file
        {"e.geojson", "e.geojson.geojson"}, {"missing.tif", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::string found = RegionsFileForPicture(folder.path().string(), c.picture);
        // A found file comes back as its full path in the folder, and none as an empty string.
        EXPECT_EQ(found, *c.found ? folder.file(c.found) : std::string());
    }

    RegionsRead read;
    std::string error;
    // Regions read from a file are labelled with the file's full path.
    ASSERT_TRUE(ReadRegionsFile(folder.file("a.geojson"), read, error)) << error;
    EXPECT_EQ(RegionLabel(read.regions.at(0)), folder.file("a.geojson") + ", feature 1 (\"T\")");
    // A folder is reported exactly as an absent file is.
    EXPECT_FALSE(ReadRegionsFile(folder.file("d.geojson"), read, error));
    EXPECT_EQ(error, folder.file("d.geojson") + ": no such file");
    EXPECT_FALSE(ReadRegionsFile(folder.file("none.geojson"), read, error));
    EXPECT_EQ(error, folder.file("none.geojson") + ": no such file");
}
