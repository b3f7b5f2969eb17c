// Targets read from what QuPath and CellProfiler write: which of their objects are targets, where
// their positions lie on the picture, and which rows of a table of many pictures are a picture's.
#include "core/analysis/batch_csv.h"
#include "core/analysis/exchange_files.h"
#include "core/base/json_value.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

using namespace tintara;

namespace {

// An export of QuPath (File > Export objects as GeoJSON) of a picture with its tissue annotation,
// a cell, a detection, a tile, a count of two classes made with the counting tool (MultiPoint
// point annotations) and one single point.
const char* const kQuPathExport = R"({"type":"FeatureCollection","features":[
 {"type":"Feature","id":"0b7d0a86-3c1b-4a52-9a4e-2f5c2d1e9f01",
  "geometry":{"type":"Polygon","coordinates":[[[0,0],[400,0],[400,300],[0,300],[0,0]]]},
  "properties":{"objectType":"annotation","name":"Tissue","classification":{"name":"Tumor","color":[200,0,0]},"isLocked":false}},
 {"type":"Feature","id":"5e9b3c1a-7d1f-4c55-8f0b-9a8c7d6e5f02",
  "geometry":{"type":"Polygon","coordinates":[[[10,10],[14,10],[14,14],[10,14],[10,10]]]},
  "nucleusGeometry":{"type":"Polygon","coordinates":[[[11,11],[13,11],[13,13],[11,13],[11,11]]]},
  "properties":{"objectType":"cell","classification":{"names":["Tumor","Positive"],"color":[200,50,50]},
                "measurements":{"Nucleus: Area":4.0}}},
 {"type":"Feature","id":"a1",
  "geometry":{"type":"Point","coordinates":[100.5,50.5]},
  "properties":{"objectType":"detection"}},
 {"type":"Feature","id":"a2",
  "geometry":{"type":"Polygon","coordinates":[[[0,0],[256,0],[256,256],[0,256],[0,0]]]},
  "properties":{"objectType":"tile"}},
 {"type":"Feature","id":"c3",
  "geometry":{"type":"MultiPoint","coordinates":[[20.5,30.5],[40.5,60.5],[80.5,90.5]]},
  "properties":{"objectType":"annotation","classification":{"name":"Immune cells","color":[0,0,255]}}},
 {"type":"Feature","id":"c4",
  "geometry":{"type":"MultiPoint","coordinates":[[5.5,6.5]]},
  "properties":{"objectType":"annotation","classification":{"name":"Stroma","color":[0,255,0]}}},
 {"type":"Feature","id":"c5",
  "geometry":{"type":"Point","coordinates":[7.5,8.5]},
  "properties":{"objectType":"annotation"}}
]})";

} // namespace

TEST(OtherToolsTargets, QuPathsDetectionsCellsAndPointsAreTargetsItsAreasAreNot)
{
    std::vector<TargetCentre> centres;
    std::string error;
    TargetsFileContext context;
    ASSERT_TRUE(ParseTargetCentres(kQuPathExport, centres, error, context)) << error;
    const struct {
        double x, y;
        int feature;
        const char* className;
    } expected[] = {
        {11.5, 11.5, 2, "Tumor: Positive"}, // the cell's centroid
        {100, 50, 3, ""},
        {20, 30, 5, "Immune cells"}, // each point of the count, with its class
        {40, 60, 5, "Immune cells"},
        {80, 90, 5, "Immune cells"},
        {5, 6, 6, "Stroma"},
        {7, 8, 7, ""},
    };
    ASSERT_EQ(centres.size(), std::size(expected));
    ASSERT_EQ(context.classes.size(), std::size(expected));
    for (size_t k = 0; k < centres.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(centres[k].x, expected[k].x);
        EXPECT_DOUBLE_EQ(centres[k].y, expected[k].y);
        EXPECT_EQ(centres[k].line, expected[k].feature);
        EXPECT_TRUE(centres[k].feature);
        EXPECT_EQ(context.classes[k], expected[k].className);
    }
    // What was left out is said, and why.
    ASSERT_EQ(context.notes.size(), 2u);
    EXPECT_NE(context.notes[0].find("1 annotation"), std::string::npos) << context.notes[0];
    EXPECT_NE(context.notes[0].find("only detections, cells and points are targets"), std::string::npos);
    EXPECT_NE(context.notes[1].find("1 object of type tile"), std::string::npos) << context.notes[1];

    // QuPath's older exports say what an object is by its id.
    ASSERT_TRUE(ParseTargetCentres(R"([
      {"type":"Feature","id":"PathAnnotationObject","geometry":{"type":"Polygon","coordinates":[[[0,0],[9,0],[9,9],[0,0]]]},"properties":{}},
      {"type":"Feature","id":"PathDetectionObject","geometry":{"type":"Point","coordinates":[3.5,4.5]},"properties":{}}])",
                                   centres, error, context))
        << error;
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_EQ(centres[0].x, 3);
    EXPECT_TRUE(context.classes.empty()); // no class given: none kept
    ASSERT_EQ(context.notes.size(), 1u);

    // A file of nothing but areas gives no target, and says why.
    ASSERT_TRUE(ParseTargetCentres(R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[9,0],[9,9],[0,0]]]},"properties":{"objectType":"annotation"}})",
                                   centres, error, context));
    EXPECT_TRUE(centres.empty());
    EXPECT_EQ(context.notes.size(), 1u);

    // A MultiPoint's broken point is named.
    EXPECT_FALSE(ParseTargetCentres(R"({"type":"MultiPoint","coordinates":[[1,2],[3]]})", centres, error, context));
    EXPECT_NE(error.find("point 2 of its MultiPoint"), std::string::npos) << error;
}

// Every input gives the centre of pixel (i, j) as (i, j), whichever tool wrote it; and what this
// program writes reads back where it was.
TEST(OtherToolsTargets, EveryToolsPositionsMeanTheSamePixel)
{
    // The centre of the pixel in column 10, row 20, as each tool writes it.
    const struct {
        const char* tool;
        std::string text;
        double micronsPerPixel;
    } cases[] = {
        {"this program's targets table", "x,y\n10,20\n", 0},
        {"plain x,y lines", "10,20\n", 0},
        {"QuPath GeoJSON", R"({"type":"Point","coordinates":[10.5,20.5]})", 0},
        {"QuPath's table in pixels", "Image\tName\tClass\tCentroid X px\tCentroid Y px\na.tif\tCell\tTumor\t10.5\t20.5\n", 0},
        {"QuPath's table in micrometres", "Image,Centroid X \xC2\xB5m,Centroid Y \xC2\xB5m\na.tif,5.25,10.25\n", 0.5},
        {"CellProfiler", "ImageNumber,ObjectNumber,Location_Center_X,Location_Center_Y\n1,1,10,20\n", 0},
        {"napari's points", "index,axis-0,axis-1\n0,20,10\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        std::vector<TargetCentre> centres;
        std::string error;
        ASSERT_TRUE(ParseTargetCentres(c.text, centres, error, c.micronsPerPixel)) << error;
        ASSERT_EQ(centres.size(), 1u);
        EXPECT_DOUBLE_EQ(centres[0].x, 10);
        EXPECT_DOUBLE_EQ(centres[0].y, 20);
    }
    // This program's napari table reads back as the same pixels.
    TargetRow row;
    row.x = 10;
    row.y = 20;
    std::vector<TargetCentre> centres;
    std::string error;
    ASSERT_TRUE(ParseTargetCentres(NapariPointsCsv({row}), centres, error)) << error;
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_EQ(centres[0].x, 10);
    EXPECT_EQ(centres[0].y, 20);
}

TEST(OtherToolsTargets, ATableOfManyPicturesGivesEachPictureItsOwnRows)
{
    // QuPath's measurement export of a project: one table, the picture of each row in Image.
    const std::string qupath = "Image\tObject ID\tClass\tCentroid X px\tCentroid Y px\n"
                               "first.tif\tc1\tTumor\t10.5\t10.5\n"
                               "second.tif\tc2\tTumor\t20.5\t20.5\n"
                               "first.tif\tc3\tStroma\t30.5\t30.5\n"
                               "scan.vsi - 20x_01\tc4\tTumor\t40.5\t40.5\n";
    const struct {
        const char* picture;
        std::vector<double> xs; // empty: refused
    } qupathCases[] = {
        {"/data/first.tif", {10, 30}},
        {"second.tif", {20}},
        {"/data/second.png", {20}}, // by its stem
        {"/slides/scan.vsi", {40}}, // one series of a file
        {"/data/third.tif", {}},
        {"", {10, 20, 30, 40}}, // no picture named: every row
    };
    for (const auto& c : qupathCases) {
        SCOPED_TRACE(c.picture);
        TargetsFileContext context;
        context.picture = c.picture;
        std::vector<TargetCentre> centres;
        std::string error;
        const bool read = ParseTargetCentres(qupath, centres, error, context);
        EXPECT_EQ(context.pictureColumn, "Image");
        if (c.xs.empty()) {
            EXPECT_FALSE(read);
            EXPECT_NE(error.find("no row of the targets file names the picture third.tif in its column Image"),
                      std::string::npos)
                << error;
            continue;
        }
        ASSERT_TRUE(read) << error;
        ASSERT_EQ(centres.size(), c.xs.size());
        for (size_t k = 0; k < centres.size(); ++k)
            EXPECT_DOUBLE_EQ(centres[k].x, c.xs[k]);
        EXPECT_EQ(context.namedPictures,
                  (std::vector<std::string>{"first.tif", "scan.vsi - 20x_01", "second.tif"}));
    }

    // CellProfiler: the object table with its file names, and one with ImageNumber only, tied to
    // the files by its image table.
    const std::string withNames = "ImageNumber,ObjectNumber,FileName_DNA,Location_Center_X,Location_Center_Y\n"
                                  "1,1,a.png,1,1\n2,1,b.png,2,2\n2,2,b.png,3,3\n";
    const std::string byNumber = "ImageNumber,ObjectNumber,Location_Center_X,Location_Center_Y\n"
                                 "1,1,1,1\n2,1,2,2\n2,2,3,3\n";
    const std::string images = "ImageNumber,FileName_DNA,PathName_DNA,Count_Nuclei\n1,a.png,/in,1\n2,b.png,/in,2\n";
    for (const std::string* table : {&withNames, &byNumber}) {
        TargetsFileContext context;
        context.picture = "/in/b.png";
        context.imageTable = images;
        std::vector<TargetCentre> centres;
        std::string error;
        ASSERT_TRUE(ParseTargetCentres(*table, centres, error, context)) << error;
        ASSERT_EQ(centres.size(), 2u);
        EXPECT_EQ(centres[0].x, 2);
        EXPECT_EQ(centres[1].x, 3);
        EXPECT_EQ(context.namedPictures, (std::vector<std::string>{"a.png", "b.png"}));
    }
    // Numbers of several pictures without the image table say nothing of which is which.
    TargetsFileContext context;
    context.picture = "/in/b.png";
    std::vector<TargetCentre> centres;
    std::string error;
    EXPECT_FALSE(ParseTargetCentres(byNumber, centres, error, context));
    EXPECT_NE(error.find("by their ImageNumber"), std::string::npos) << error;
    EXPECT_NE(error.find("Image.csv"), std::string::npos) << error;
    // One picture's table needs none.
    ASSERT_TRUE(ParseTargetCentres("ImageNumber,Location_Center_X,Location_Center_Y\n1,4,5\n1,6,7\n", centres, error,
                                   context))
        << error;
    EXPECT_EQ(centres.size(), 2u);
}

TEST(OtherToolsTargets, CellProfilersImageTableIsFoundBesideItsObjectTable)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tintara-cp-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "MyExpt_Nuclei.csv") << "ImageNumber,ObjectNumber,Location_Center_X,Location_Center_Y\n"
                                                "1,1,1,1\n2,1,2,2\n";
    std::ofstream(dir / "MyExpt_Image.csv") << "ImageNumber,FileName_DNA\n1,a.png\n2,b.png\n";
    std::ofstream(dir / "Other_Image.csv") << "ImageNumber,FileName_DNA\n1,b.png\n2,a.png\n";
    TargetsFileContext context;
    context.picture = "b.png";
    std::vector<TargetCentre> centres;
    std::string error;
    ASSERT_TRUE(ReadTargetCentres((dir / "MyExpt_Nuclei.csv").string(), centres, error, context)) << error;
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_EQ(centres[0].x, 2);
    fs::remove_all(dir);
}

// A number JSON does not write (a leading zero) is refused, never read as 10.5 or 8.5.
TEST(OtherToolsTargets, ANumberWithALeadingZeroIsNoGeoJson)
{
    std::vector<TargetCentre> centres;
    std::string error;
    for (const char* text : {R"({"type":"Point","coordinates":[010.5,5]})", R"({"type":"Point","coordinates":[5,-010.5]})",
                             R"({"type":"MultiPoint","coordinates":[[1,2],[00,1]]})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseTargetCentres(text, centres, error));
        EXPECT_NE(error.find("the GeoJSON cannot be read"), std::string::npos) << error;
        EXPECT_TRUE(centres.empty());
    }
}

// A re-imported export can be joined with the tables: every feature has an id that stays the
// same for the same picture, and carries its target's or nucleus's number.
TEST(OtherToolsTargets, ExportedFeaturesHaveStableIdsAndTheirNumbers)
{
    std::vector<TargetRow> rows(3);
    for (int k = 0; k < 3; ++k) {
        rows[static_cast<size_t>(k)].id = k + 1;
        rows[static_cast<size_t>(k)].x = 10 * k;
        rows[static_cast<size_t>(k)].types = {k + 1};
        rows[static_cast<size_t>(k)].extra = {"0.5", std::to_string(k)};
    }
    TypeLooks looks;
    looks.names[0] = "Positive, strong";
    NucleiMeasurement nuclei;
    nuclei.matrix.names = {"Hematoxylin", "DAB", "Residual"};
    nuclei.nuclei.resize(2);
    nuclei.tiers = {0, 2};
    const auto idsOf = [](const std::string& text, std::vector<double>* numbers = nullptr) {
        JsonValue root;
        std::string error;
        EXPECT_TRUE(ParseJson(text, root, error)) << error;
        std::vector<std::string> ids;
        root.member("features")->forEachItem([&](const JsonValue& f) {
            ids.push_back(f.member("id")->text());
            if (numbers)
                numbers->push_back(f.member("properties")->member("measurements")->member("id")->number());
            return true;
        });
        return ids;
    };
    const std::string text = TargetsGeoJson(rows, {"dab_od", "tier"}, 10, looks, &nuclei, "/pictures/a.png");
    std::vector<double> numbers;
    const std::vector<std::string> ids = idsOf(text, &numbers);
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3, 1, 2})); // targets, then nuclei
    for (size_t k = 0; k < ids.size(); ++k) {
        EXPECT_EQ(ids[k].size(), 36u) << ids[k];
        EXPECT_EQ(ids[k][14], '8') << ids[k]; // a UUID made by a rule of its own
        for (size_t j = 0; j < k; ++j)
            EXPECT_NE(ids[k], ids[j]);
    }
    EXPECT_EQ(idsOf(TargetsGeoJson(rows, {"dab_od", "tier"}, 10, looks, &nuclei, "/pictures/a.png")), ids);
    EXPECT_NE(idsOf(TargetsGeoJson(rows, {"dab_od", "tier"}, 10, looks, &nuclei, "/pictures/b.png")), ids);

    // napari colours points by their properties: the type's name and the tier.
    EXPECT_EQ(NapariPointsCsv(rows, &looks, {"dab_od", "tier"}),
              "index,axis-0,axis-1,type,tier\n0,0,0,\"Positive, strong\",0\n1,0,10,Type 2,1\n2,0,20,Type 3,2\n");
    EXPECT_EQ(NapariPointsCsv(rows, &looks), "index,axis-0,axis-1,type\n0,0,0,\"Positive, strong\"\n1,0,10,Type 2\n"
                                             "2,0,20,Type 3\n");
    // Read back as targets, the same pixels.
    std::vector<TargetCentre> centres;
    std::string error;
    ASSERT_TRUE(ParseTargetCentres(NapariPointsCsv(rows, &looks, {"dab_od", "tier"}), centres, error)) << error;
    ASSERT_EQ(centres.size(), 3u);
    EXPECT_EQ(centres[2].x, 20);
}
