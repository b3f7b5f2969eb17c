/*
 * Tests the HTML report builder and the colour model rebuild that calls it. A recording map stands
 * in for the map window and logs each paint, label and border-line call in order. The tests check
 * number formatting, the exact HTML for one target and for two halves split by a separator row,
 * value cells per method, how records are matched to sorted values, and a rebuild that writes
 * HSL_RGB.htm into a temporary folder and keeps the last sorted values when the lists fail.
 * Randomized runs compare the grouped record search with a plain scan.
 */
#include "core/colour/colour_model_rebuild.h"
#include "core/colour/target_records.h"
#include "core/program/shared_procedures.h"
#include "core/colour/html_report.h"

#include "core/colour/colour_fixture.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <random>

using namespace tintara;
using tintara::testkit::ColourModelTest;

namespace {

const std::string kHead =
    "<html><head><meta http-equiv=Content-Type content=text/html; charset=iso-8859-1></head><body><table border=0 "
    "cellspacing=0>\r\n"
    "<style type='text/css'><!--\r\n";
const std::string kStyleTail =
    ".ltext {FONT: 8pt Arial; TEXT-TRANSFORM: none;  COLOR: 000000; TEXT-DECORATION: none }\r\n"
    "--></style>\r\n";

// In both exact checks below, the .mtext colour is the colour of the last row printed.
std::string mtext(const std::string& colour)
{
    return ".mtext {FONT: 8pt Arial; TEXT-TRANSFORM: none;  COLOR: " + colour + "; TEXT-DECORATION: none }\r\n";
}

// kind is 'P' for a paint, 'L' for a label and 'B' for the border line; colour is 0 for everything
// but paints.
struct MapCall {
    char kind;
    int index;
    ColorValue colour;
    bool operator==(const MapCall&) const = default;
};

class RecordingMap : public ReportMap {
public:
    void PaintMapSquare(int square, ColorValue colour) override { calls.push_back({'P', square, colour}); }
    void ShowNumberLabel(int number) override { calls.push_back({'L', number, 0}); }
    void MoveBorderLine(int square) override { calls.push_back({'B', square, 0}); }
    std::vector<MapCall> calls;
};

// ReportInput keeps pointers to the lists' records and sorted values, so lists must outlive the
// call. The key field comes from the method, and flag becomes labelColourFlag: 1 gives font colour
// FFFF80 in the single-target check, while 0 gives 000000.
ReportOutput report(int method, const SortLists& lists, const std::string& border, int targets, ReportMap* map,
                    int flag = 0)
{
    ReportInput in;
    in.method = method;
    in.keyField = methodSortField(method);
    in.labelColourFlag = flag;
    in.borderText = border;
    in.targetCount = targets;
    in.records = &lists.TargetRecords;
    in.sortedValues = &lists.SortedValues;
    ReportOutput out;
    BuildHTMLReport(in, map, out);
    return out;
}

} // namespace

TEST(ReportNumber, ThreeDecimalsShortestForm)
{
    // Trailing zeros are dropped (3 prints as "3"), and -0.0001 prints as "0", not "-0". 0.0625
    // gives 0.062, so a value that ends in 5 is not always rounded up.
    const struct { double in; const char* out; } cases[] = {
        {0.5, "0.5"}, {12.3454, "12.345"}, {-0.25, "-0.25"}, {3, "3"}, {0.0625, "0.062"}, {0.0635, "0.064"},
        {-0.0001, "0"}, {2.0 / 3, "0.667"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportNumber(c.in), c.out) << c.in;
}

TEST(HTMLReport, SingleTargetHasNoValueCellsAndPaintsNothing)
{
    SortLists lists;
    const ColorValue c = rgbColor(5, 200, 17);
    BuildSortLists({c}, 1, 0, lists);
    RecordingMap map;
    // A single method-1 target gets no value cells, no report rows and no map calls; its colour
    // still goes into rowColours.
    const ReportOutput out = report(1, lists, "", 1, &map, 1);
    EXPECT_EQ(out.html, kHead + mtext("05C811") + kStyleTail +
                            "<tr>\r\n"
                            "  <td width=70 size=1 bgcolor=#05C811><a class='mtext'><font color=#FFFF80>ID: 1</font></td>\r\n"
                            "  <td width=120 size=1 bgcolor=#05C811><a class='mtext'><font color=#FFFF80>Targ. 1</font></td>\r\n"
                            "  <td width=100 size=1 bgcolor=#05C811><a class='mtext'><font color=#FFFF80>RGB:" +
                            intText(c) +
                            "</font></td>\r\n"
                            "  <td width=120 bgcolor=#05C811></td>\r\n"
                            "</tr>\r\n"
                            "</table></body></html>\r\n");
    EXPECT_TRUE(map.calls.empty());
    EXPECT_TRUE(out.rows.empty());
    EXPECT_EQ(out.rowColours, (std::vector<ColorValue>{c}));
}

// The targets are given as above, then below, so below prints as ID 1 with Targ. 2. The separator
// row comes after the half-1 rows and carries the border text as given, comma included. L for the
// second row is 254/510, which prints as 0.498.
TEST(HTMLReport, HalvesWithSeparatorRowAndValueCells)
{
    // H 0.2 below the border, H 0.5 on it (half 2); method 9 orders by L.
    const ColorValue below = rgbColor(255, 51, 0);
    const ColorValue above = rgbColor(254, 127, 0);
    SortLists lists;
    BuildSortLists({above, below}, 9, 0.5, lists);
    RecordingMap map;
    const ReportOutput out = report(9, lists, "0,5", 2, &map);
    const std::string cellA = "bgcolor=#FF3300><a class='mtext'><font color=#000000>";
    const std::string cellB = "bgcolor=#FE7F00><a class='mtext'><font color=#000000>";
    EXPECT_EQ(out.html, kHead + mtext("FE7F00") + kStyleTail +
                            "<tr>\r\n"
                            "  <td width=70 size=1 " + cellA + "ID: 1</font></td>\r\n"
                            "  <td width=120 size=1 " + cellA + "Targ. 2</font></td>\r\n"
                            "  <td width=100 size=1 " + cellA + "RGB:" + intText(below) + "</font></td>\r\n"
                            "  <td width=120 " + cellA + "&nbsp;H:0.2</font></td>\r\n"
                            "  <td width=120 " + cellA + "&nbsp;S:1</td>\r\n"
                            "  <td width=120 " + cellA + "&nbsp;L:0.5</td>\r\n"
                            "  <td width=120 bgcolor=#FF3300></td>\r\n"
                            "</tr>\r\n"
                            "<tr>\r\n"
                            "  <td width=50>\r\n"
                            "<a class='ltext'>H=0,5\r\n"
                            "</td>\r\n"
                            "<td colspan=7 width=730><hr noshade color=#FF0000></td>\r\n"
                            "<tr>\r\n"
                            "  <td width=70 size=1 " + cellB + "ID: 2</font></td>\r\n"
                            "  <td width=120 size=1 " + cellB + "Targ. 1</font></td>\r\n"
                            "  <td width=100 size=1 " + cellB + "RGB:" + intText(above) + "</font></td>\r\n"
                            "  <td width=120 " + cellB + "&nbsp;H:0.5</font></td>\r\n"
                            "  <td width=120 " + cellB + "&nbsp;S:1</td>\r\n"
                            "  <td width=120 " + cellB + "&nbsp;L:0.498</td>\r\n"
                            "  <td width=120 bgcolor=#FE7F00></td>\r\n"
                            "</tr>\r\n"
                            "</table></body></html>\r\n");
    // Each row's values are joined with semicolons in H, S, L order and formatted as in the cells.
    EXPECT_EQ(out.rows, (std::vector<std::string>{"0.2;1;0.5", "0.5;1;0.498"}));
    // The last row's entry index (2) is not below the number of targets: its label is not shown.
    EXPECT_EQ(map.calls, (std::vector<MapCall>{{'L', 1, 0}, {'P', 0, below}, {'B', 0, 0}, {'P', 1, above}}));
}

TEST(HTMLReport, RowsPerMethodAndRecordMatching)
{
    SortLists lists;
    const ColorValue a = rgbColor(200, 100, 50), b = rgbColor(10, 20, 30);
    // Method 0 has no value cells, so rows are empty strings and no &nbsp; cell appears. Colour a
    // appears twice, with the same key.
    BuildSortLists({a, b, a}, 0, 0, lists);
    ReportOutput out = report(0, lists, "", 3, nullptr);
    EXPECT_EQ(out.rows, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(out.html.find("&nbsp;"), std::string::npos);
    // Two records with the same key are printed in record order.
    EXPECT_NE(out.html.find("ID: 1</font></td>\r\n  <td width=120 size=1 bgcolor=#C86432><a class='mtext'><font "
                            "color=#000000>Targ. 1"),
              std::string::npos);
    EXPECT_NE(out.html.find("ID: 3</font></td>\r\n  <td width=120 size=1 bgcolor=#C86432><a class='mtext'><font "
                            "color=#000000>Targ. 3"),
              std::string::npos);

    BuildSortLists({a, b}, 4, 0, lists);
    // b is (10, 20, 30), so its green share is 20 / 60 * 100 = 33.333; the cell below expects
    // 28.571 for Green.
    lists.SortedValues.insert(lists.SortedValues.begin(), 77); // matches no record: no row, no number
    out = report(4, lists, "", 2, nullptr);
    EXPECT_EQ(out.rows.size(), 2u);
    EXPECT_NE(out.html.find("&nbsp;Green:28.571</td>"), std::string::npos);
    EXPECT_NE(out.html.find("ID: 2"), std::string::npos);
    EXPECT_EQ(out.html.find("ID: 3"), std::string::npos);

    // With an empty border text, the separator label is just "Br=".
    BuildSortLists({a, b}, 12, 0, lists);
    out = report(12, lists, "", 2, nullptr); // absent border: label alone
    EXPECT_NE(out.html.find("<a class='ltext'>Br=\r\n</td>"), std::string::npos);
    EXPECT_NE(out.html.find("&nbsp;Brown:"), std::string::npos);
}

TEST(HTMLReport, SameLAboveTheBorderWaitsForTheSecondGroup)
{
    // Both colours have L = 0.5; blue (H 4) lies above the border 1, orange below.
    const ColorValue blue = rgbColor(0, 0, 255), orange = rgbColor(255, 51, 0);
    SortLists lists;
    BuildSortLists({blue, orange}, 9, 1, lists);
    const ReportOutput out = report(9, lists, "1", 2, nullptr);
    // Orange must come before the separator and blue after it, although their keys are equal.
    const size_t separator = out.html.find("<hr noshade");
    EXPECT_LT(out.html.find("RGB:" + intText(orange)), separator);
    EXPECT_GT(out.html.find("RGB:" + intText(blue)), separator);
}

class MainSelectMethodTest : public ColourModelTest {};

TEST_F(MainSelectMethodTest, BuildsListsWritesTheFileAndKeepsColourZero)
{
    // A folder of its own: the same test runs at once under another locale and in other builds.
    const tintara::testing::TempFolder folder;
    const auto& dir = folder.path();
    state.paths.TempPath = dir.string();
    // Method 3 sorts by red share: (50, 25, 25) gives 50 and (10, 0, 0) gives 100, so the values
    // come out ascending as {50, 100}.
    state.SortMethod = 3;
    state.LiveTargets = 2;
    state.TargetColors = {rgbColor(50, 25, 25), rgbColor(10, 0, 0)};
    state.ReportColors = {42, 1, 2, 3};
    RecordingMap map;
    EXPECT_EQ(RebuildColourModel(0, &map, state), ColourModelRebuild::Complete);
    EXPECT_EQ(state.TargetRecords.size(), 2u);
    EXPECT_EQ(state.SortedValues, (std::vector<double>{50, 100}));
    // Entry 0 (42) is kept, the rest are replaced by the two row colours, and the old entries
    // beyond them are dropped.
    EXPECT_EQ(state.ReportColors, (std::vector<ColorValue>{42, rgbColor(50, 25, 25), rgbColor(10, 0, 0)}));
    EXPECT_EQ(state.ReportRows.size(), 2u);
    const std::string file = ReadWholeFile((dir / "HSL_RGB.htm").string());
    EXPECT_EQ(file.substr(0, 20), "<html><head><meta ht");
    EXPECT_EQ(file.substr(file.size() - 24), "</table></body></html>\r\n");

    // With no map window the squares are not drawn, but MapColors still follows the report.
    state.MapColors = {7, 7, 7, 7};
    EXPECT_EQ(RebuildColourModel(0, nullptr, state), ColourModelRebuild::Complete);
    EXPECT_EQ(state.MapColors, (std::vector<ColorValue>{rgbColor(50, 25, 25), rgbColor(10, 0, 0)}));

    // B = 0 under GB+L: reported, the sorted values of the last run stay.
    state.SortMethod = 13;
    EXPECT_EQ(RebuildColourModel(0, nullptr, state), ColourModelRebuild::ListsFailed);
    ASSERT_EQ(notices.errors.size(), 1u);
    EXPECT_NE(notices.errors[0].find("MainSelectMethod"), std::string::npos);
    EXPECT_EQ(state.SortedValues, (std::vector<double>{50, 100}));
    std::filesystem::remove_all(dir);
}

namespace {

// A number as a record field: shortest exact form, so digits beyond the 15th survive, and now and
// then with a decimal comma as uniquified fields are written.
std::string fieldText(double v, bool comma)
{
    char buf[64];
    // to_chars writes the shortest text that reads back to the same double, with no terminator, so
    // the string is cut at the returned pointer.
    std::string text(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    if (comma)
        std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

} // namespace

// The grouped search must pick the same record as scanning every record for each value would, for
// values equal only as normalised values (the 16th digit differs), values that only look alike,
// numbers too large to read back, a border that splits equal keys, empty and used-up records.
TEST(HTMLReport, GroupedSearchPicksWhatTheScanPicks)
{
    // The pool holds pairs that differ only past the 15th digit, signed zeros, subnormals, values
    // near the double maximum and values that look alike but differ.
    const double pool[] = {0.1, 0.1 + 1e-16, 0.1 + 3e-17, 0.10000000000001, 0.1000000000000149, 0.100000000000015,
                           2.5, 2.5000000000000004, -0.0, 0.0, 1e-310, 1.0000000000000002e-310,
                           1.7976931348623157e308, 1.797693134862315e308, -1.7976931348623157e308, 12345678.901234567,
                           12345678.90123457, 3.0};
    const int poolSize = static_cast<int>(std::size(pool));
    // The seed is fixed, so a failing round repeats with the same records.
    std::mt19937 random(20260613);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int method : {1, 2, 3, 8, 9, 11, 13}) {
        for (int round = 0; round < 40; ++round) {
            const int keyField = methodSortField(method);
            std::vector<std::string> records;
            const int count = 1 + pick(30);
            for (int r = 0; r < count; ++r) {
                // About one record in twelve is left empty.
                if (pick(12) == 0) {
                    records.emplace_back();
                    continue;
                }
                // Nine fields of "0" are written, then field 0 and the method's key field are
                // drawn from the pool, at times with a decimal comma.
                std::vector<std::string> fields(9, "0");
                fields[0] = fieldText(pool[pick(poolSize)], pick(3) == 0);
                fields[static_cast<size_t>(keyField)] = fieldText(pool[pick(poolSize)], pick(3) == 0);
                std::string record;
                for (size_t f = 0; f < fields.size(); ++f)
                    record += (f ? "~" : "") + fields[f];
                records.push_back(record);
            }
            std::vector<double> sorted;
            const int values = pick(40);
            for (int v = 0; v < values; ++v)
                sorted.push_back(pick(10) == 0 ? kHalfSeparator : pool[pick(poolSize)]);
            ReportInput in;
            in.method = method;
            in.keyField = keyField;
            in.borderText = fieldText(pool[pick(poolSize)], pick(2) == 0);
            in.records = &records;
            in.sortedValues = &sorted;
            // Both searches must give the same record index for each sorted value, with -1 where
            // no record matches.
            ASSERT_EQ(ReportRecordOrder(in), ReportRecordOrderByScan(in)) << "method " << method << " round " << round;
        }
    }
}

TEST(HTMLReport, NearTiesTakeRecordsInListOrder)
{
    // 0.1 and 0.1 + 1E-16 are the same number to 15 digits; 0.10000000000001 is not.
    const std::vector<std::string> records = {"0~0~0~0.10000000000001", "0~0~0~0.1", "", "0~0~0~0,1000000000000001"};
    const std::vector<double> sorted = {0.1000000000000001, 0.1, 0.1, 0.10000000000001};
    ReportInput in;
    in.method = 1;
    in.keyField = 3;
    in.records = &records;
    in.sortedValues = &sorted;
    // Trace: 0.1000000000000001 equals "0.1" to 15 digits, so it takes record 1. Then 0.1 takes
    // record 3, whose comma is read as a decimal point, because record 1 is used up. The second
    // 0.1 finds nothing and gives -1, and 0.10000000000001 matches record 0. The empty record 2 is
    // never picked.
    EXPECT_EQ(ReportRecordOrder(in), (std::vector<int>{1, 3, -1, 0}));
    EXPECT_EQ(ReportRecordOrderByScan(in), ReportRecordOrder(in));
}
