/*
 * Checks how reference points are read and placed. ParseReferencePoints takes point GeoJSON (a
 * FeatureCollection, a bare list of features or one feature) or comma- or tab-separated tables. It
 * keeps points of the compared classes, reports what it leaves out as notes, or refuses the file
 * with a readable error. CheckReferenceOnPicture refuses a point set lying off a picture of given
 * size, and MatchReferenceFiles pairs the files of a folder with the pictures of a run by name.
 */
#include "core/scores/reference_points.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tintara;

// Points as QuPath's Counting tool exports them: one MultiPoint annotation per class (0.4 writes
// "color", 0.2 "colorRGB"), a single Point, a derived class, and objects that are not points.
TEST(ReferencePoints, ReadsQuPathPointsGeoJson)
{
    // The features mix two MultiPoints whose colour is written in two ways, a Point classed by a
    // list of names, and a Point named "Tumor: 3+". They add a class outside the compared ones, a
    // point with no class, and a Polygon.
    const std::string geojson = R"({"type":"FeatureCollection","features":[
      {"type":"Feature","id":"1","geometry":{"type":"MultiPoint","coordinates":[[100.5,200.5],[150.5,220.5]]},
       "properties":{"objectType":"annotation","classification":{"name":"Positive","color":[200,50,50]},"isLocked":false}},
      {"type":"Feature","geometry":{"type":"MultiPoint","coordinates":[[10.5,20.5]]},
       "properties":{"classification":{"name":"Negative","colorRGB":-16776961},"measurements":[]}},
      {"type":"Feature","geometry":{"type":"Point","coordinates":[30.5,40.5]},
       "properties":{"classification":{"names":["Tumor","2+"]}}},
      {"type":"Feature","geometry":{"type":"Point","coordinates":[31.5,41.5]},
       "properties":{"classification":{"name":"Tumor: 3+"}}},
      {"type":"Feature","geometry":{"type":"MultiPoint","coordinates":[[1,1],[2,2],[3,3]]},
       "properties":{"classification":{"name":"Stroma"}}},
      {"type":"Feature","geometry":{"type":"Point","coordinates":[5,5]},"properties":{}},
      {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[9,0],[9,9],[0,0]]]},
       "properties":{"classification":{"name":"Positive"}}}
    ]})";
    ReferencePoints r;
    std::string error;
    ASSERT_TRUE(ParseReferencePoints(geojson, r, error)) << error;
    EXPECT_EQ(r.points, (std::vector<ReferencePoint>{{100, 200, ReferenceClass::Positive},
                                                     {150, 220, ReferenceClass::Positive},
                                                     {10, 20, ReferenceClass::Negative},
                                                     {30, 40, ReferenceClass::Tier2},
                                                     {31, 41, ReferenceClass::Tier3}}));
    // Left-out points are counted per reason: the Stroma MultiPoint counts as 3 points, the
    // classless Point as 1, and the Polygon as 1 object.
    EXPECT_EQ(r.notes, (std::vector<std::string>{
                           "3 points of the class \"Stroma\" left out: the classes compared are Negative, "
                           "Positive, 1+, 2+ and 3+.",
                           "1 point without a class left out.", "1 object that is no point left out."}));

    // A bare list of features, and one feature alone.
    ASSERT_TRUE(ParseReferencePoints(R"([{"type":"Feature","geometry":{"type":"Point","coordinates":[1.5,2.5]},
        "properties":{"classification":{"name":"negative"}}}])", r, error)) << error;
    // The same r is reused, and its points are replaced, not appended to. The class name matches
    // without regard to case ("negative").
    EXPECT_EQ(r.points, (std::vector<ReferencePoint>{{1, 2, ReferenceClass::Negative}}));
}

TEST(ReferencePoints, ReadsTablesWithOrWithoutHeader)
{
    struct Case {
        const char* text;
        std::vector<ReferencePoint> points;
    };
    // A header is optional; without one, columns read as x, y, class. CRLF line ends and tabs are
    // accepted, header columns may come in any order and case, and an extra id column is skipped.
    // So "id,y,x,Class" with 1,5,6 gives x 6, y 5; a leading byte order mark is skipped too.
    const Case cases[] = {
        {"x,y,class\r\n10,20,Positive\r\n11.5,21.25,negative\r\n",
         {{10, 20, ReferenceClass::Positive}, {11.5, 21.25, ReferenceClass::Negative}}},
        {"12,13,1+\n14,15,3+\n", {{12, 13, ReferenceClass::Tier1}, {14, 15, ReferenceClass::Tier3}}},
        {"class\tX\tY\n2+\t7\t8\n", {{7, 8, ReferenceClass::Tier2}}},
        {"\xEF\xBB\xBFid,y,x,Class\n1,5,6,Negative\n", {{6, 5, ReferenceClass::Negative}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReferencePoints r;
        std::string error;
        ASSERT_TRUE(ParseReferencePoints(c.text, r, error)) << error;
        EXPECT_EQ(r.points, c.points);
        // A table holding only known classes leaves no notes.
        EXPECT_TRUE(r.notes.empty());
    }
}

TEST(ReferencePoints, BadFilesAreRefusedWithTheirReason)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Lines are counted from 1, the header included. "10,2,0,Negative" splits into 4 cells, so a
    // decimal comma is not read as part of a number. An empty text is refused for holding no known
    // point, and when every point was left out, the left-out note follows that sentence.
    const Case cases[] = {
        {"x,y,class\n10,twenty,Positive\n", "Line 2 of the reference table gives no two numbers for x and y."},
        {"10,20,Positive\n10,2,0,Negative\n", "Line 2 of the reference table has 4 cells where x, y and class are expected."},
        {"a,b,c\n1,2,Positive\n", "The reference table's header names no columns x, y and class."},
        {"x,y,class\n1,2,Stroma\n",
         "The reference file holds no point of a known class (Negative, Positive, 1+, 2+, 3+). 1 point of the class "
         "\"Stroma\" left out: the classes compared are Negative, Positive, 1+, 2+ and 3+."},
        {"", "The reference file holds no point of a known class (Negative, Positive, 1+, 2+, 3+)."},
        {R"({"type":"Feature","geometry":{"type":"Point","coordinates":["1",2]}})",
         "A point of the reference file has no two numbers for its position."},
        {R"({"type":"FeatureCollection"})", "The reference file's FeatureCollection has no list of features."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReferencePoints r;
        std::string error;
        EXPECT_FALSE(ParseReferencePoints(c.text, r, error));
        EXPECT_EQ(error, c.error);
    }
    ReferencePoints r;
    std::string error;
    // Malformed JSON is refused with this fixed opening, followed by the parser's own message.
    EXPECT_FALSE(ParseReferencePoints("{\"type\":", r, error));
    EXPECT_EQ(error.rfind("The reference file is no GeoJSON: ", 0), 0u) << error;
}

TEST(ReferencePoints, PointsOffThePictureAreOfAnotherPicture)
{
    // On a 512 x 512 picture, x = -0.5 and x = 511.5 still count as on it; 600 and 700 do not.
    const std::vector<ReferencePoint> points{{-0.5, 0, ReferenceClass::Negative},
                                             {511.5, 511.5, ReferenceClass::Positive},
                                             {600, 10, ReferenceClass::Positive},
                                             {10, 700, ReferenceClass::Negative}};
    std::string error;
    EXPECT_TRUE(CheckReferenceOnPicture({points[0], points[1]}, 512, 512, error));
    EXPECT_FALSE(CheckReferenceOnPicture(points, 512, 512, error));
    // The error counts the off-picture points and names the first of them in input order.
    EXPECT_EQ(error, "2 of the 4 reference points lie off the picture of 512 x 512 pixels (the first at 600, 10): "
                     "the reference file seems to be of another picture.");
}

TEST(ReferencePoints, FilesOfAFolderAreMatchedToPicturesByName)
{
    const std::vector<std::string> pictures{"slides/a.jpg", "slides/b.png", "slides/c.tif", "slides/d.jpg"};
    // a.jpg.geojson, named with the picture's extension, is taken over a.csv without a note.
    // ref/b.png and notes.md are not treated as reference files, so b.geojson stands alone. c has
    // two equal candidates and gets none, and d has none. e.json matches no picture of the run.
    const std::vector<std::string> files{"ref/a.jpg.geojson", "ref/a.csv",  "ref/b.geojson", "ref/c.csv",
                                         "ref/c.geojson",     "ref/e.json", "ref/b.png",     "ref/notes.md"};
    const ReferenceFiles r = MatchReferenceFiles(pictures, files);
    EXPECT_EQ(r.fileOf, (std::vector<std::string>{"ref/a.jpg.geojson", "ref/b.geojson", "", ""}));
    EXPECT_EQ(r.notes, (std::vector<std::string>{
                           "The picture slides/c.tif has 2 reference files (c.csv, c.geojson); none is used.",
                           "The reference file ref/e.json is named after no picture of the run."}));
}
