#include "core/analysis/slide_fields.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(SlideFields, CutsALevelLeftToRightThenDownWithShorterEdgeFields)
{
    const std::vector<SlideField> fields = CutIntoFields(1000, 700, 400, 300, 2);
    ASSERT_EQ(fields.size(), 9u);
    const int64_t expected[9][4] = {{0, 0, 400, 300},   {400, 0, 400, 300},   {800, 0, 200, 300},
                                    {0, 300, 400, 300}, {400, 300, 400, 300}, {800, 300, 200, 300},
                                    {0, 600, 400, 100}, {400, 600, 400, 100}, {800, 600, 200, 100}};
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(fields[k].x, expected[k][0]) << k;
        EXPECT_EQ(fields[k].y, expected[k][1]) << k;
        EXPECT_EQ(fields[k].width, expected[k][2]) << k;
        EXPECT_EQ(fields[k].height, expected[k][3]) << k;
        EXPECT_EQ(fields[k].level, 2);
    }
}

TEST(SlideFields, TheSlidesSharesComeFromTheSummedCountsOfTheAnalysedFields)
{
    auto field = [](CountCell targets, std::array<CountCell, 7> counts, bool skipped) {
        SlideField f;
        f.skipped = skipped;
        f.numbers.targets = targets;
        f.numbers.counts = counts;
        return f;
    };
    const std::vector<SlideField> fields = {
        field(10, {3, 0, 6, 0, 0, 0, 2}, false), // one target counted twice
        field(5, {5, 0, 0, 0, 0, 0, 0}, false),
        field(100, {100, 0, 0, 0, 0, 0, 0}, true), // background: not counted
        field(0, {}, false),                       // no target placed: no count shown
    };
    SortSetup setup;
    setup.signs = {"+", "+", "-", "-", "-", "-"};
    setup.weights = {"3", "2", "1", "0", "0", "0"};
    SummaryRow row;
    FillSlideSummary(fields, setup, row);
    EXPECT_EQ(row.targets, 15);
    const std::array<CountCell, 7> counts = {8, 0, 6, 0, 0, 0, 2};
    EXPECT_EQ(row.counts, counts);
    EXPECT_EQ(row.countedTwice, "1");
    // 8 and 6 of 14; the mean of the fields' own shares would give 65 and 35.
    const std::array<std::string, 6> shares = {"57.1", "0", "42.9", "0", "0", "0"};
    EXPECT_EQ(row.percentages, shares);
    EXPECT_EQ(row.positive, "57");
    EXPECT_EQ(row.score, "214"); // 3 x 57.1 + 1 x 42.9
}

TEST(SlideFields, TheFieldsTableHasOneRowPerFieldWithItsSkippedFlag)
{
    std::vector<SlideField> fields = CutIntoFields(600, 300, 300, 300, 1);
    fields[1].skipped = true;
    fields[0].numbers.targets = 4;
    fields[0].numbers.counts = {1, 2, 0, 0, 0, 0, 1};
    fields[0].numbers.countedTwice = "0";
    fields[0].numbers.percentages = {"33.3", "66.7", "0", "0", "0", "0"};
    fields[0].numbers.positive = "33";
    fields[0].numbers.score = "67";
    EXPECT_EQ(FieldsCsv(fields),
              "x,y,width,height,level,targets,t1,t2,t3,t4,t5,t6,unclassified,counted_twice,p1,p2,p3,p4,p5,p6,"
              "positive,score,skipped\n"
              "0,0,300,300,1,4,1,2,0,0,0,0,1,0,33.3,66.7,0,0,0,0,33,67,0\n"
              "300,0,300,300,1,,,,,,,,,,,,,,,,,,1\n");
}

TEST(SlideFields, MppChoosesTheLevelOfNearestMicronsPerPixel)
{
    // Level 0 at 0.25 microns per pixel, each level half the one before: 0.25, 0.5, 1, 2.
    const std::vector<double> downsamples = {1, 2, 4, 8};
    const struct {
        double wanted;
        int level;
    } cases[] = {
        {0.25, 0}, {0.1, 0}, {0.37, 0}, {0.38, 1}, {0.7, 1},
        {0.75, 1}, // as near to 0.5 as to 1: the finer
        {1.6, 3},  {2, 3},   {100, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestMppLevel(0.25, downsamples, c.wanted), c.level) << c.wanted;
    // Downsamples as scanners give them, not exact powers of two.
    EXPECT_EQ(NearestMppLevel(0.2527, {1, 4.000351, 16.00512}, 1.0), 1);
    EXPECT_EQ(NearestMppLevel(0.2527, {1, 4.000351, 16.00512}, 3.0), 2);
    // Nothing to choose from, or a slide that does not know its microns per pixel.
    EXPECT_EQ(NearestMppLevel(0.25, {}, 0.5), -1);
    EXPECT_EQ(NearestMppLevel(0, downsamples, 0.5), -1);
}
