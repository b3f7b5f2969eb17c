// The progress lines of a batch run: durations, the estimate of the time left, the closing count.
#include "core/analysis/batch_progress.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(BatchProgress, DurationsAreReadableAtEveryScale)
{
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "0.0 s"},           {-5, "0.0 s"},           {449, "0.4 s"},          {450, "0.5 s"},
        {12000, "12.0 s"},      {59949, "59.9 s"},       {59960, "1 min 00 s"},   {65400, "1 min 05 s"},
        {3599400, "59 min 59 s"}, {3599600, "1 h 00 min"}, {7620000, "2 h 07 min"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(DurationText(ms), text) << ms;
}

TEST(BatchProgress, TheTimeLeftFollowsThePaceOfTheFinishedPictures)
{
    struct Case {
        size_t k, n;
        int64_t elapsed;
        size_t finished;
        std::string line;
    };
    const std::vector<Case> cases = {
        // Nothing finished yet: nothing to estimate from.
        {1, 4, 0, 0, "picture 1 of 4: a.bmp (elapsed 0.0 s)"},
        {2, 4, 300, 0, "picture 2 of 4: a.bmp (elapsed 0.3 s)"},
        // Two of four finished in 3 s: two more take about 3 s.
        {3, 4, 3000, 2, "picture 3 of 4: a.bmp (elapsed 3.0 s, about 3.0 s left)"},
        // One of 100 in 0.7 s: 99 more.
        {2, 100, 700, 1, "picture 2 of 100: a.bmp (elapsed 0.7 s, about 1 min 09 s left)"},
        // Three of seven in 1 s: four more take 1.333 s, not the 1.2 s of a rounded pace.
        {4, 7, 1000, 3, "picture 4 of 7: a.bmp (elapsed 1.0 s, about 1.3 s left)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressLine(c.k, c.n, "a.bmp", c.elapsed, c.finished), c.line);
}

TEST(BatchProgress, TheFieldsOfASlideCountWhatIsDoneAndWhatIsLeft)
{
    EXPECT_EQ(FieldProgressLine(0, 12, "scan.svs", 200), "fields 0 of 12 done: scan.svs (elapsed 0.2 s)");
    // Three of twelve in 1.5 s: nine more take 4.5 s.
    EXPECT_EQ(FieldProgressLine(3, 12, "scan.svs", 1500),
              "fields 3 of 12 done: scan.svs (elapsed 1.5 s, about 4.5 s left)");
    EXPECT_EQ(FieldProgressLine(12, 12, "scan.svs", 6000),
              "fields 12 of 12 done: scan.svs (elapsed 6.0 s, about 0.0 s left)");
    // A large slide: 10 of 4096 fields in 20 s.
    EXPECT_EQ(FieldProgressLine(10, 4096, "big.tif", 20000),
              "fields 10 of 4096 done: big.tif (elapsed 20.0 s, about 2 h 16 min left)");
}

TEST(BatchProgress, TheClosingLineCountsBoth)
{
    EXPECT_EQ(ClosingLine(3, 1, 2500), "3 pictures analysed, 1 failed, in 2.5 s");
    EXPECT_EQ(ClosingLine(1, 0, 400), "1 picture analysed, 0 failed, in 0.4 s");
    EXPECT_EQ(ClosingLine(0, 2, 90000), "0 pictures analysed, 2 failed, in 1 min 30 s");
}

// Over a long run the time left follows the pace of the pictures finished lately, not that of
// the whole run: a slow start (a cold cache) does not make the end look far away.
TEST(BatchProgress, TheTimeLeftFollowsTheRecentPace)
{
    RecentPace pace;
    EXPECT_FALSE(pace.left(500, 10));
    int64_t now = 0;
    for (int k = 0; k < 10; ++k)
        pace.add(now += 10000); // 10 s each
    EXPECT_EQ(pace.left(now, 100), 1000000);
    for (int k = 0; k < 600; ++k)
        pace.add(now += 100); // then 0.1 s each
    // 100 pictures at the recent 0.1 s, not at the run's 0.3 s.
    EXPECT_EQ(*pace.left(now, 100), 10000);
    EXPECT_EQ(ProgressLine(611, 710, "a.bmp", now, pace.left(now, 100)),
              "picture 611 of 710: a.bmp (elapsed 2 min 40 s, about 10.0 s left)");
}
