#include "core/analysis/batch_csv.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {
SummaryRow row(const std::string& file, const std::string& score, const std::string& error = "")
{
    SummaryRow r;
    r.file = file;
    r.method = " Red ";
    r.targets = "3";
    r.counts = {"2", "1", "0", "0", "0", "0", "0"};
    r.percentages = {"66.67", "33.33", "0", "0", "0", "0"};
    r.positive = "66.67";
    r.score = score;
    r.error = error;
    return r;
}

bool same(const SummaryRow& a, const SummaryRow& b)
{
    return a.file == b.file && a.method == b.method && a.targets == b.targets && a.counts == b.counts &&
           a.percentages == b.percentages && a.positive == b.positive && a.score == b.score && a.error == b.error;
}
} // namespace

TEST(SummaryCsv, ReadsBackWhatItWrites)
{
    const std::vector<SummaryRow> rows = {row("a.bmp", "5"), row("with, comma \"and quotes\".bmp", "-3"),
                                          row("line\r\nbreak.jpg", "", "The file \"x\" cannot be read.")};
    std::vector<SummaryRow> back;
    ASSERT_TRUE(ParseSummaryCsv(SummaryCsv(rows), back));
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(same(back[i], rows[i])) << i;

    EXPECT_TRUE(ParseSummaryCsv(SummaryCsv({}), back));
    EXPECT_TRUE(back.empty());
    const std::string header = SummaryCsv({}).substr(0, SummaryCsv({}).size() - 2);
    for (const std::string& foreign : {std::string(), std::string("name,value\r\nx,1\r\n"),
                                       header + "\r\na.bmp,too,few\r\n", header + "\r\n\"open quote,\r\n"})
        EXPECT_FALSE(ParseSummaryCsv(foreign, back)) << foreign;
}

TEST(SummaryCsv, AMergedRowReplacesTheSameFileInPlaceOrComesLast)
{
    std::vector<SummaryRow> rows = {row("a.bmp", "1"), row("b.bmp", "2")};
    MergeSummaryRow(rows, row("a.bmp", "7"));
    MergeSummaryRow(rows, row("c.bmp", "3"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].file, "a.bmp");
    EXPECT_EQ(rows[0].score, "7");
    EXPECT_EQ(rows[1].score, "2");
    EXPECT_EQ(rows[2].file, "c.bmp");
}

TEST(SummaryCsv, FileNamesThatASpreadsheetWouldRunAreWrittenAsText)
{
    const struct {
        std::string name;
        std::string cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\").bmp", "\"'=HYPERLINK(\"\"http://x\"\").bmp\""},
        {"+1.bmp", "'+1.bmp"},
        {"-2+3.bmp", "'-2+3.bmp"},
        {"@SUM(A1).bmp", "'@SUM(A1).bmp"},
        {"\tx.bmp", "'\tx.bmp"},
        {"'quoted.bmp", "''quoted.bmp"},
        {"slides/=a.bmp", "slides/=a.bmp"}, // only the first character counts
        {"plain.bmp", "plain.bmp"},
    };
    for (const auto& c : cases) {
        const std::string csv = SummaryCsv({row(c.name, "-5")});
        const std::string line = csv.substr(csv.find("\r\n") + 2);
        EXPECT_EQ(line.substr(0, line.find(", Red ,")), c.cell) << c.name;
        EXPECT_NE(line.find(",-5,"), std::string::npos) << line; // numbers stay numbers
        std::vector<SummaryRow> back;
        ASSERT_TRUE(ParseSummaryCsv(csv, back));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].file, c.name);
    }
}
