// A targets file is read by the letter: what a lenient reader would guess at is refused with the
// reason or read as the standard says, and a large file is read in a few times its length.
#include "core/analysis/batch_csv.h"
#include "core/base/json_value.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace tintara;

TEST(TargetsFileReading, GivesTheStandardReadingOrRefusesWithTheReason)
{
    const struct {
        const char* what;
        std::string text;
        const char* refusal; // empty: read, its first centre at (x, y)
        double x, y;
    } cases[] = {
        {"a number with two signs", R"([{"type":"Point","coordinates":[--100,5]}])", "not written as JSON writes one", 0, 0},
        {"a number with a plus", R"({"type":"Point","coordinates":[+1,5]})", "not written as JSON writes one", 0, 0},
        {"a number with a leading zero", R"({"type":"Point","coordinates":[01,5]})", "at byte", 0, 0},
        {"a member named twice: the last", R"({"type":"Point","coordinates":[1,2],"coordinates":[30.5,40.5]})", "",
         30, 40},
        {"a type named twice: the last", R"({"type":"Polygon","type":"Point","coordinates":[3.5,4.5]})", "", 3, 4},
        {"a bow tie: the closing corner once", R"({"type":"Polygon","coordinates":[[[0,0],[2,2],[2,0],[0,2],[0,0]]]})",
         "", 0.5, 0.5},
        {"a mistyped first line is no header", "12,3O\n20,30\n", "line 1 of the targets file gives no x and y: 12,3O", 0, 0},
        {"a mistyped later line", "12,30\n20,3O\n", "line 2 of the targets file gives no x and y", 0, 0},
        {"a first line of names is a header", "a,b\n12,30\n", "", 12, 30},
        {"decimal commas", "10,5,20,5\n", "line 1 of the targets file gives 4 numbers", 0, 0},
        {"three numbers", "1,2\n10,20,30\n", "line 2 of the targets file gives 3 numbers", 0, 0},
        {"a label after the centre", "10,20,tumour\n", "", 10, 20},
        {"an empty cell after the centre", "10,20,\n", "", 10, 20},
        {"more cells than the header names", "x,y\n10,5,20,5\n", "has 4 cells, more than the 2 its header names", 0, 0},
        {"UTF-32 with its mark", std::string("\xFF\xFE\0\0x\0\0\0", 8), "written in UTF-32", 0, 0},
        {"UTF-32 without", std::string("\0\0\0x\0\0\0,", 8), "written in UTF-32", 0, 0},
        {"UTF-16", std::string("x\0,\0y\0", 6), "written in UTF-16", 0, 0},
        {"a NUL in text", std::string("1,2\n3,\0\n", 8), "NUL byte (at byte 6)", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TargetCentre> centres;
        std::string error;
        const bool read = ParseTargetCentres(c.text, centres, error);
        if (*c.refusal != '\0') {
            EXPECT_FALSE(read);
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            EXPECT_TRUE(centres.empty());
            continue;
        }
        ASSERT_TRUE(read) << error;
        ASSERT_FALSE(centres.empty());
        EXPECT_DOUBLE_EQ(centres[0].x, c.x);
        EXPECT_DOUBLE_EQ(centres[0].y, c.y);
    }
}

// A centre read from a GeoJSON file is named by its feature in messages, one from a table by its
// line.
TEST(TargetsFileReading, ACentreOffThePictureIsNamedByItsFeatureOrLine)
{
    std::vector<TargetCentre> centres;
    std::string error;
    ASSERT_TRUE(ParseTargetCentres(R"({"type":"FeatureCollection","features":[
        {"type":"Feature","geometry":{"type":"Point","coordinates":[1,1]}},
        {"type":"Feature","geometry":{"type":"Point","coordinates":[50,1]}}]})",
                                   centres, error))
        << error;
    EXPECT_EQ(OffPictureCentre(centres, 10, 10, "t.geojson").rfind("feature 2 of the targets file t.geojson", 0), 0u);
    ASSERT_TRUE(ParseTargetCentres("x,y\n1,1\n50,1\n", centres, error)) << error;
    EXPECT_EQ(OffPictureCentre(centres, 10, 10, "t.csv").rfind("line 3 of the targets file t.csv", 0), 0u);
}

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TINTARA_TEST_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TINTARA_TEST_UNDER_SANITIZER 1
#endif

// The peak of the resident memory since it was last set back, in bytes; 0 where the system does
// not say.
size_t peakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

bool setPeakBack() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

} // namespace

// A 32 MB file is read within a few times its length: a GeoJSON array of bare numbers (which a
// tree of values would make some 55 times as large), a polygon of a million corners, the
// shortest table lines of centres and one line of sixteen million cells. A file above the limit is refused before it is read.
TEST(TargetsFileReading, ALargeFileTakesAFewTimesItsLength)
{
#ifdef TINTARA_TEST_UNDER_SANITIZER
    GTEST_SKIP() << "a sanitizer's own memory would be counted";
#endif
    const size_t size = kMaxTargetsFileBytes;
    std::string numbers = "[";
    numbers.reserve(size);
    while (numbers.size() + 3 < size)
        numbers += "0,";
    numbers += "0]";
    std::string polygon = R"({"type":"Polygon","coordinates":[[)";
    polygon.reserve(size);
    for (int k = 0; polygon.size() + 40 < size; ++k)
        polygon += "[" + std::to_string(k % 1000) + "," + std::to_string(k / 1000) + "],";
    polygon += "[0,0]]]}";
    std::string lines;
    lines.reserve(size);
    while (lines.size() + 4 <= size)
        lines += "0,0\n";
    std::string cells = "0";
    cells.reserve(size);
    while (cells.size() + 2 <= size)
        cells += ",0";
    const struct {
        const char* what;
        const std::string& text;
        bool read;
        double most; // times the length of the text
    } cases[] = {
        {"bare numbers", numbers, false, 1},
        {"a polygon of a million corners", polygon, true, 1},
        {"the shortest lines of centres", lines, true, 7},
        {"a line of sixteen million cells", cells, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TargetCentre> centres;
        std::string error;
        if (!setPeakBack() || peakResident() == 0)
            GTEST_SKIP() << "the system does not tell the peak of the memory";
        const size_t before = peakResident();
        EXPECT_EQ(ParseTargetCentres(c.text, centres, error), c.read) << error;
        const double used = static_cast<double>(peakResident() - before);
        EXPECT_LE(used, c.most * static_cast<double>(c.text.size())) << used / 1048576 << " MB";
    }
    std::vector<TargetCentre> centres;
    std::string error;
    EXPECT_FALSE(ParseTargetCentres(lines + "1,2\n", centres, error));
    EXPECT_NE(error.find("more than the 32 MB a targets file may have"), std::string::npos) << error;
}
