// The summary table held in memory: rows put in place or at the end, untouched rows kept as
// they were read, columns of other writers carried, damage named by its line.
#include "core/analysis/summary_rows.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

std::string identity(const std::string& file) { return file; }

SummaryRow row(const std::string& file, const std::string& score, const std::string& error = "")
{
    SummaryRow r;
    r.file = file;
    r.name = PictureStem(file);
    r.method = "Red";
    r.targets = 4;
    r.score = score;
    r.error = error;
    return r;
}

std::string header() { return SummaryCsv({}).substr(0, SummaryCsv({}).size() - 2); }

} // namespace

TEST(SummaryRows, RowsArePutInPlaceOrAtTheEndAndWrittenAsTheSummaryIs)
{
    SummaryRows rows(identity);
    std::string error;
    ASSERT_TRUE(rows.read("", error));
    rows.put(row("a.bmp", "1"));
    rows.put(row("b.bmp", "2", "not finished"));
    EXPECT_FALSE(rows.hasGoodRow("b.bmp"));
    rows.put(row("b.bmp", "3"));
    rows.put(row("a.bmp", "7"));
    EXPECT_TRUE(rows.hasGoodRow("b.bmp"));
    EXPECT_FALSE(rows.hasGoodRow("c.bmp"));
    EXPECT_EQ(rows.text(), SummaryCsv({row("a.bmp", "7"), row("b.bmp", "3")}));

    // Read back: the same, and a picture put again keeps its place.
    SummaryRows again(identity);
    ASSERT_TRUE(again.read(rows.text(), error)) << error;
    again.put(row("a.bmp", "9"));
    EXPECT_EQ(again.text(), SummaryCsv({row("a.bmp", "9"), row("b.bmp", "3")}));
}

// Columns the program does not know (a user's, or a later version's at the end) stay where they
// stood, filled for the rows they came with and empty for new ones; untouched rows keep their
// bytes, spreadsheet quoting and line ends included.
TEST(SummaryRows, UnknownColumnsAreCarriedAndUntouchedRowsKeepTheirBytes)
{
    const std::string ours = header();
    const std::string withNotes = "notes," + ours + ",stain_mean_od\r\n";
    const std::string a = "\"kept, as is\"," + SummaryCsv({row("a.bmp", "1")}).substr(ours.size() + 2);
    const std::string aLine = a.substr(0, a.size() - 2) + ",0.25";
    SummaryRows rows(identity);
    std::string error;
    ASSERT_TRUE(rows.read(withNotes + aLine + "\n", error)) << error;
    rows.put(row("b.bmp", "2"));
    const std::string b = SummaryCsv({row("b.bmp", "2")}).substr(ours.size() + 2);
    EXPECT_EQ(rows.text(), withNotes + aLine + "\r\n," + b.substr(0, b.size() - 2) + ",\r\n");

    // Another table with a column of its own adds it after the one it followed there.
    const std::string other = ours.substr(0, ours.find(",error")) + ",operator" + ours.substr(ours.find(",error")) +
                              "\r\n" + SummaryCsv({row("c.bmp", "3")}).substr(ours.size() + 2);
    // c's row ends in its empty error and setup cells; the operator's cell goes before them.
    const std::string withOperator = other.substr(0, other.rfind(",,\r\n")) + ",ann,,\r\n";
    ASSERT_TRUE(rows.putTable(withOperator, error)) << error;
    std::vector<std::vector<std::string>> cells;
    ASSERT_TRUE(SplitCsv(rows.text(), cells));
    ASSERT_EQ(cells.size(), 4u);
    const std::vector<std::string>& columns = cells[0];
    ASSERT_EQ(columns.size(), kSummaryBaseColumns + 4);
    EXPECT_EQ(columns[0], "notes");
    EXPECT_EQ(columns[columns.size() - 4], "operator");
    EXPECT_EQ(columns[columns.size() - 3], "error");
    EXPECT_EQ(columns[columns.size() - 2], "setup_sha256");
    EXPECT_EQ(columns.back(), "stain_mean_od");
    EXPECT_EQ(cells[1][0], "kept, as is");
    EXPECT_EQ(cells[1].back(), "0.25");
    EXPECT_EQ(cells[3][columns.size() - 4], "ann");
    EXPECT_EQ(cells[3][1], "c.bmp");
    EXPECT_EQ(cells[2][columns.size() - 4], "");
}

// Tables of earlier versions come up to today's columns: the unclassified cell "N (D)" split,
// the name the picture's stem.
TEST(SummaryRows, TablesOfEarlierVersionsComeToTodaysColumns)
{
    const std::string earlier = "file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,"
                                "error\r\n"
                                "slides/a.b.jpg,H+RGB,60,40,49,0,0,0,0,0 (-49),44.9,55.1,0,0,0,0,45,210,\r\n"
                                "d.bmp,Red,,,,,,,,,,,,,,,,,not a picture\r\n";
    SummaryRows rows(identity);
    std::string error;
    ASSERT_TRUE(rows.read(earlier, error)) << error;
    EXPECT_EQ(rows.text(), header() + "\r\nslides/a.b.jpg,H+RGB,60,40,49,0,0,0,0,0,44.9,55.1,0,0,0,0,45,210,49,a.b,,,,,,,,\r\n"
                                      "d.bmp,Red,,,,,,,,,,,,,,,,,,d,,,,,,,not a picture,\r\n");
    EXPECT_TRUE(rows.hasGoodRow("slides/a.b.jpg"));
    EXPECT_FALSE(rows.hasGoodRow("d.bmp"));
}

// A text that is no summary table is refused with the line that shows it, and what was held
// stays as it was.
TEST(SummaryRows, DamageIsNamedByItsLineAndChangesNothing)
{
    const std::string ours = header() + "\r\n";
    const std::string good = SummaryCsv({row("a.bmp", "1")}).substr(ours.size());
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"name,phone\r\nann,123\r\n", "line 1 is no header of a summary table of tintara-batch (it has no column file)"},
        {ours + good + "b.bmp,Red,4\r\n", "line 3 has 3 cells where the header names 28 columns"},
        {ours + "\"two\nlines.bmp\"" + good.substr(5) + good.substr(0, 20) + "\r\n", "line 4 has "},
        {ours + good + "\"b.bmp,Red\r\n", "line 3 opens a quote that is never closed"},
        {header() + ",method\r\n", "line 1 names the column method twice"},
    };
    for (const auto& c : cases) {
        SummaryRows rows(identity);
        std::string error;
        ASSERT_TRUE(rows.read(ours + good, error));
        EXPECT_FALSE(rows.read(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(rows.putTable(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(rows.text(), ours + good);
    }
}

// The pixel-size columns come once a row has them, after every other but the setup's hash, which
// stays last; they stay for rows without, and a table without any keeps its header; older tables
// are read and merged without losing a row.
TEST(SummaryRows, PixelSizeColumnsAreAddedAtTheEndOnceAndOlderTablesMerge)
{
    SummaryRows rows(identity);
    std::string error;
    ASSERT_TRUE(rows.read("", error));
    rows.put(row("a.bmp", "1"));
    EXPECT_EQ(rows.headerLine(), header());
    SummaryRow calibrated = row("b.png", "2");
    calibrated.calibration = {"0.25", "3.000", "0.016384", "1.0", ""};
    rows.put(calibrated);
    const std::string wide = rows.headerLine();
    const std::string hash = ",setup_sha256";
    ASSERT_EQ(header().substr(header().size() - hash.size()), hash);
    EXPECT_EQ(wide, header().substr(0, header().size() - hash.size()) +
                        ",pixel_size_um,diameter_um,analysed_area_mm2,targets_per_mm2,nuclei_per_mm2" + hash);
    SummaryRow stained = row("c.png", "3");
    stained.stain.assign(13, "1");
    rows.put(stained);
    const std::string widest = rows.headerLine();
    EXPECT_EQ(widest.find(",stain_set,") < widest.find(",pixel_size_um"), true) << widest;
    EXPECT_EQ(widest.substr(widest.size() - 27), "nuclei_per_mm2,setup_sha256");

    // An earlier table, without the new columns, merged in: its rows kept, their new cells empty.
    SummaryRows old(identity);
    ASSERT_TRUE(old.read("", error));
    old.put(row("d.bmp", "4"));
    old.put(row("a.bmp", "5"));
    ASSERT_TRUE(rows.putTable(old.text(), error)) << error;
    ASSERT_EQ(rows.size(), 4u);
    std::vector<SummaryRow> parsed;
    ASSERT_TRUE(ParseSummaryCsv(rows.text(), parsed));
    ASSERT_EQ(parsed.size(), 4u);
    EXPECT_EQ(parsed[0].score, "5");
    EXPECT_EQ(parsed[1].calibration.at(0), "0.25");
    EXPECT_EQ(parsed[3].file, "d.bmp");
    EXPECT_EQ(parsed[3].calibration.at(0), "");
    // Written and read back as a whole, nothing changes.
    EXPECT_EQ(SummaryCsv(parsed), rows.text());
}
