/*
 * Tests how several field score cards are pooled into one case card by their counts, and the two
 * ways pictures are put into cases. The first is a comma- or tab-separated table of file and case;
 * the second is a regular expression whose first capture group, taken from the file name, names
 * the case. Each failure is checked against its exact message.
 */
#include "core/scores/case_assignment.h"
#include "core/scores/case_pooling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tintara;

namespace {

// Builds a Ki-67 card from counts alone: count - positives nuclei in tier 0 and the positives in
// tier 1. Its hot spot's share is estimated from the spot's own counts.
ScoreCard fieldCard(long long positives, long long count, const HotSpot& spot, double micronsPerPixel = 0)
{
    ScoreCardSettings settings{MarkerPresetOf(Marker::Ki67), micronsPerPixel};
    TierCounts tiers;
    tiers.tiers = {count - positives, positives, 0, 0};
    ScoreCard card = ScoreCardOfCounts(tiers, settings);
    HotSpotCard hot;
    hot.spot = spot;
    hot.share = EstimateShare(spot.positives, spot.count);
    card.hotSpot = hot;
    return card;
}

HotSpot spotOf(long long positives, long long count, bool reached, double x = 10, double y = 20)
{
    HotSpot h;
    // A spot counts as found only when its disc holds nuclei; the radius is fixed at 500.
    h.found = count > 0;
    h.reachedMinimum = reached;
    h.positives = positives;
    h.count = count;
    h.x = x;
    h.y = y;
    h.radius = 500;
    return h;
}

} // namespace

// Three fields of 50, 500 and 1,000 nuclei at 20 %, 20 % and 0.5 %: pooled 115 of 1,550 is
// 7.4 %, where the mean of the percentages would say 13.5 %.
TEST(CasePooling, FieldsArePooledByCountsNotByTheirPercentages)
{
    // Hot spots: a has 10 of 50, short of the minimum; b has 60 of 500 (12 %); c has 5 of 520
    // (about 1 %).
    const std::vector<ScoreCard> fields{fieldCard(10, 50, spotOf(10, 50, false)),
                                        fieldCard(100, 500, spotOf(60, 500, true, 1200, 800), 0.25),
                                        fieldCard(5, 1000, spotOf(5, 520, true))};
    const ScoreCard c = PoolCaseCards(fields, {"a.jpg", "b.jpg", "c.jpg"}, {MarkerPresetOf(Marker::Ki67), 0});
    EXPECT_EQ(c.global.positives, 115);
    EXPECT_EQ(c.global.count, 1550);
    EXPECT_NEAR(c.global.percent, 7.419, 0.001);
    EXPECT_EQ(c.global, EstimateShare(115, 1550));
    EXPECT_EQ(c.tiers.total(), 1550);
    EXPECT_EQ(c.adequacy.adequacy, Adequacy::Ok) << "6.2-8.8 %, 1,550 nuclei";
    // The best field's hot spot: b's 12 % of 500, not a's 20 % of 50, which falls short of 500.
    ASSERT_TRUE(c.hotSpot);
    EXPECT_EQ(c.hotSpot->spot.positives, 60);
    EXPECT_EQ(c.hotSpot->field, "b.jpg");
    // The pooling settings pass 0, yet the case takes b's 0.25 from its own field.
    EXPECT_EQ(c.micronsPerPixel, 0.25) << "its micrometres come from its own field";
    const std::vector<std::string> cells = CaseCells("case 7", fields.size(), c);
    ASSERT_EQ(cells.size(), CaseColumns().size());
    EXPECT_EQ(CaseColumns().front(), "case");
    EXPECT_EQ(CaseColumns().back(), "hotspot_field");
    // The cells are case name, number of fields, percent, interval low and high, then nucleus
    // count.
    EXPECT_EQ(std::vector<std::string>(cells.begin(), cells.begin() + 6),
              (std::vector<std::string>{"case 7", "3", "7.4", "6.2", "8.8", "1550"}));
    EXPECT_EQ(cells[2 + 4], "12.0") << "li_hotspot, the best field's";
    EXPECT_EQ(cells.back(), "b.jpg");

    // With no fields the case has no count and says so in a note.
    const ScoreCard empty = PoolCaseCards({}, {}, {MarkerPresetOf(Marker::Ki67), 0});
    EXPECT_FALSE(empty.global.counted());
    ASSERT_FALSE(empty.notes.empty());
    EXPECT_EQ(empty.notes[0], "The case holds no picture.");
}

TEST(CaseAssignment, TableGivesEachPictureItsCase)
{
    // A header row, CRLF endings, a blank line, and quoted cells holding a space and a comma.
    const std::string table = "file,case\r\nslides/a1.jpg,A\r\na2.jpg,A\r\n\r\n\"b 1.jpg\",\"B, left\"\r\n";
    std::vector<CaseRow> rows;
    std::string error;
    ASSERT_TRUE(ParseCasesCsv(table, rows, error)) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].file, "b 1.jpg");
    EXPECT_EQ(rows[2].caseName, "B, left");
    EXPECT_EQ(rows[2].line, 5u);

    // A row with a folder names that path; one without, the picture of that name in any folder.
    const std::vector<std::string> pictures{"slides/a1.jpg", "other/b 1.jpg", "slides/a2.jpg"};
    CaseAssignment a;
    ASSERT_TRUE(AssignCasesByTable(pictures, rows, a, error)) << error;
    // Cases appear in order of first use; caseOf gives each picture, in picture order, the index
    // of its case.
    EXPECT_EQ(a.cases, (std::vector<std::string>{"A", "B, left"}));
    EXPECT_EQ(a.caseOf, (std::vector<size_t>{0, 1, 0}));

    // Tabs, no header.
    ASSERT_TRUE(ParseCasesCsv("x.jpg\tC\n", rows, error));
    EXPECT_EQ(rows[0].caseName, "C");
}

TEST(CaseAssignment, TableErrorsNameWhatIsWrong)
{
    struct Case {
        const char* table;
        std::vector<std::string> pictures;
        const char* error;
    };
    const Case cases[] = {
        {"a.jpg,A\nb.jpg\n", {"a.jpg", "b.jpg"}, "Line 2 of the case list has 1 cell; each row gives a file and its case."},
        {"a.jpg,\n", {"a.jpg"}, "Line 1 of the case list has an empty case."},
        {"file,case\n", {"a.jpg"}, "The case list names no picture."},
        {"a.jpg,A\n\"b.jpg,B\n", {"a.jpg"}, "A quote opened on line 2 is never closed."},
        {"a.jpg,A\n", {"a.jpg", "b.jpg"}, "The picture b.jpg is in no case of the case list."},
        {"a.jpg,A\nc.jpg,C\n", {"a.jpg"}, "The case \"C\" of the case list holds none of the pictures."},
        {"a.jpg,A\nx/a.jpg,B\n", {"x/a.jpg"},
         "The picture x/a.jpg is put in case \"A\" (line 1) and in case \"B\" (line 2) of the case list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        std::vector<CaseRow> rows;
        CaseAssignment a;
        std::string error;
        // The && skips assignment when parsing fails, so either step's message is the one checked.
        const bool ok = ParseCasesCsv(c.table, rows, error) && AssignCasesByTable(c.pictures, rows, a, error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
    }
}

TEST(CaseAssignment, PatternTakesTheFirstGroupOfTheFileName)
{
    // The pattern sees only the file name, so case12/case12_field2.jpg takes its case from the
    // name, not from the folder.
    const std::vector<std::string> pictures{"run/case12_field1.jpg", "run/case7_field1.jpg", "case12/case12_field2.jpg"};
    CaseAssignment a;
    std::string error;
    ASSERT_TRUE(AssignCasesByPattern(pictures, "^(case\\d+)_", a, error)) << error;
    EXPECT_EQ(a.cases, (std::vector<std::string>{"case12", "case7"}));
    EXPECT_EQ(a.caseOf, (std::vector<size_t>{0, 1, 0}));

    struct Bad {
        std::string pattern;
        std::vector<std::string> pictures;
        std::string error;
    };
    const Bad bad[] = {
        {"case\\d+", pictures, "The case pattern case\\d+ has no capture group: put the part of the file name that "
                              "names the case in parentheses."},
        {"", pictures, "The case pattern is empty."},
        {std::string(300, 'a') + "(b)", pictures, "The case pattern is longer than 256 characters."},
        {"^(case\\d+)_", {"run/x.jpg"}, "The case pattern ^(case\\d+)_ gives no case for the picture run/x.jpg."},
        // The folder is not part of the name matched.
        {"^(run)", {"run/case1.jpg"}, "The case pattern ^(run) gives no case for the picture run/case1.jpg."},
        {"(x?)case", {"case1.jpg"}, "The case pattern (x?)case gives no case for the picture case1.jpg."},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.pattern);
        EXPECT_FALSE(AssignCasesByPattern(b.pictures, b.pattern, a, error));
        EXPECT_EQ(error, b.error);
    }
    EXPECT_FALSE(CheckCasePattern("(unclosed", error));
    // rfind at position 0 checks that the message begins with this text; the regex library's own
    // reason follows it.
    EXPECT_EQ(error.rfind("The case pattern (unclosed is no regular expression (", 0), 0u) << error;

    // A pattern that backtracks at every character still ends on the longest name a file may have.
    const std::string longName = "run/" + std::string(250, 'a') + ".jpg";
    // The name is 254 characters long; the alternation backtracks at each one, and the match must
    // still finish and succeed.
    EXPECT_TRUE(AssignCasesByPattern({longName}, "^((a|aa)*)\\.jpg$", a, error)) << error;
    // A file name of 300 characters is refused outright rather than matched.
    EXPECT_FALSE(AssignCasesByPattern({"run/" + std::string(300, 'a')}, "(a+)", a, error));
    EXPECT_EQ(error, "The file name of run/" + std::string(300, 'a') + " is too long to match against the case pattern.");
}
