#include "core/colour/calculation_result.h"
#include "core/colour/calculation.h"
#include "core/colour/target_records.h"
#include "core/program/shared_procedures.h"

#include "core/colour/colour_fixture.h"

#include <filesystem>
#include <unistd.h>

using namespace tintara;
using tintara::testing::FakeNotices;
using tintara::testkit::ColourModelTest;

TEST(TakeSquareOfColour, EachSquareIsTakenOnce)
{
    std::vector<ColorValue> map{5, 7, 5};
    EXPECT_EQ(TakeSquareOfColour(5, map), 1);
    EXPECT_EQ(TakeSquareOfColour(5, map), 3);
    EXPECT_EQ(TakeSquareOfColour(5, map), 0); // no square left: the template position
    EXPECT_EQ(TakeSquareOfColour(7, map), 2);
}

TEST(MakeResultTexts, WorkedScoreExample)
{
    ResultInput in;
    in.counts = {2, 1, 0, 0, 0, 0};
    in.classified = 3;
    in.allTargets = 3;
    in.signs = {"+", "-", "-", "-", "-", "-"};
    in.weights = {"1", "3", "0", "0", "0", "0"};
    const ResultTexts r = ComputeResult(in);
    EXPECT_FLOAT_EQ(r.percentages[0], 66.7f);
    EXPECT_FLOAT_EQ(r.percentages[1], 33.3f);
    EXPECT_EQ(r.results, " T1\tT2\tT3\tT4\tT5\tT6\r\n"
                         "  2\t1\t0\t0\t0\t0\r\n"
                         "  66.7%\t33.3%\t0%\t0%\t0%\t0%\r\n"
                         "           \r\n"
                         " Calculate :\t3\t UnCalc.:\t      0\r\n"
                         " T o t a l   : \t3\r\n");
    EXPECT_EQ(r.histoscore, " Positive:\t67%\r\n Score   :\t167\r\n");
}

TEST(MakeResultTexts, NothingClassifiedGivesZeros)
{
    ResultInput in;
    in.unclassified = 5;
    in.signs = {"+", "+", "+", "+", "+", "+"};
    in.weights = {"3", "3", "3", "3", "3", "3"};
    const ResultTexts r = ComputeResult(in);
    EXPECT_EQ(r.histoscore, " Positive:\t0%\r\n Score   :\t0\r\n");
    EXPECT_NE(r.results.find("  0%\t0%\t0%\t0%\t0%\t0%\r\n"), std::string::npos);
}

TEST(MakeResultTexts, NumbersBecomeTheCaptionsTheWindowShows)
{
    // A type no count is shown for leaves its cell empty; the unclassified count carries the
    // targets counted twice (negative) or not at all, and nothing when every target counted once.
    ResultInput in;
    in.counts = {4, 0, 1, 0, 0, 0};
    in.shown = {true, false, true, true, true, true};
    in.unclassified = 2;
    in.difference = -1;
    in.classified = 5;
    in.allTargets = 6;
    const ResultTexts r = ComputeResult(in);
    EXPECT_EQ(r.results, " T1\tT2\tT3\tT4\tT5\tT6\r\n"
                         "  4\t\t1\t0\t0\t0\r\n"
                         "  80%\t0%\t20%\t0%\t0%\t0%\r\n"
                         "           \r\n"
                         " Calculate :\t5\t UnCalc.:\t      2 (-1)\r\n"
                         " T o t a l   : \t6\r\n");
    in.difference = 0;
    EXPECT_NE(ComputeResult(in).results.find("UnCalc.:\t      2\r\n"), std::string::npos);

    EXPECT_EQ(UnclassifiedCaption(0, 4), "0 (4)");
    EXPECT_EQ(UnclassifiedCaption(7, 0), "7");
    const std::array<std::string, 7> captions = CountCaptions({1, 2, 3, 4, 5, 6, 7}, -2);
    EXPECT_EQ(captions[0], "1");
    EXPECT_EQ(captions[5], "6");
    EXPECT_EQ(captions[6], "7 (-2)");
}

TEST(MakeResultTexts, PercentagesRoundHalfToEvenAndWeightsReadAsNumbers)
{
    ResultInput in;
    in.counts = {1, 7, 0, 0, 0, 0}; // 12.5% and 87.5%
    in.signs = {"+", "", "-", "-", "-", "-"};
    in.weights = {"2x", "", "0", "0", "0", "0"};
    const ResultTexts r = ComputeResult(in);
    EXPECT_NE(r.results.find("  12.5%\t87.5%\t"), std::string::npos);
    EXPECT_EQ(r.histoscore, " Positive:\t12%\r\n Score   :\t25\r\n"); // 12.5 -> 12
}

TEST(MakeResultTexts, AbsurdWeightsAreHeldToWhatTheWindowCanGive)
{
    ResultInput in;
    in.counts = {1, 1, 0, 0, 0, 0}; // 50% each
    in.signs = {"+", "-", "-", "-", "-", "-"};
    const struct {
        std::string first, second;
        std::string score;
    } cases[] = {
        {"1e30", "0", "4950"},   // 99 x 50
        {"-1e30", "0", "-4950"},
        {"1e30", "1e30", "9900"},
        {"99", "-9", "4500"},    // what the window takes is kept
        {"inf", "nan", "0"},
    };
    for (const auto& c : cases) {
        in.weights = {c.first, c.second, "0", "0", "0", "0"};
        EXPECT_EQ(ComputeResult(in).histoscore, " Positive:\t50%\r\n Score   :\t" + c.score + "\r\n") << c.first;
    }
}

TEST(MakeResultTexts, WritesBothFilesIntoTheTemporaryFolder)
{
    FakeNotices notices;
    // Its own folder per process: the decimal-comma run of this test may run alongside.
    const auto dir = std::filesystem::temp_directory_path() / ("tintara_build_result_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    AppState state;
    state.useServices(nullptr, &notices);
    state.paths.TempPath = dir.string();
    ResultInput in;
    in.counts = {1, 0, 0, 0, 0, 0};
    const ResultTexts r = MakeResultTexts(in, state);
    EXPECT_EQ(ReadWholeFile((dir / "results.txt").string()), r.results);
    EXPECT_EQ(ReadWholeFile((dir / "histosc.txt").string()), r.histoscore);
    EXPECT_TRUE(notices.errors.empty());

    state.paths.TempPath = (dir / "results.txt").string(); // a file where the folder should be
    MakeResultTexts(in, state);
    ASSERT_EQ(notices.errors.size(), 1u);
    EXPECT_NE(notices.errors[0].find("BuildResult"), std::string::npos);
    std::filesystem::remove_all(dir);
}

class CalculateTest : public ColourModelTest {};

TEST_F(CalculateTest, FullRunMarksCountsAndChecksReaders)
{
    setBorder(9, "3");
    setReaders(9, 1, rgbColor(0, 0, 255), rgbColor(0, 0, 200));
    const ColorValue blue = rgbColor(0, 0, 220);
    const ColorValue red = rgbColor(255, 0, 0);
    state.SortMethod = 9;
    state.TargetColors = {blue, red, blue};
    state.MapColors = {red, blue, blue};
    SortLists lists;
    BuildSortLists(state.TargetColors, 9, 3, lists);
    state.TargetRecords = lists.TargetRecords;
    CalculationInput in;
    in.method = 9;
    in.readers = readers;
    in.diameter = 12;
    in.liveTargets = 3;
    in.targets = {{1, 2, blue}, {3, 4, red}, {5, 6, blue}};
    in.visible[0] = false; // counted and written, but left out of the total
    ASSERT_EQ(CheckCalculation(in, state), CalculationCheck::Ready);
    CalculationResult r;
    CountCalculation(in, state, r);
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.balanceBorder, 0); // type 1 lies in half 1
    EXPECT_EQ(r.failure.number, 0);
    EXPECT_EQ(r.counts[0], 2);
    EXPECT_EQ(r.counts[6], 1);
    EXPECT_EQ(r.total, 0);
    EXPECT_EQ(state.TypeCounts[0], 2);
    ASSERT_EQ(r.marks.size(), 3u);
    EXPECT_EQ(r.marks[0].square, 2);
    EXPECT_EQ(r.marks[1].square, 3); // same colour: the next square of it
    EXPECT_EQ(r.marks[1].number, 2);
    EXPECT_EQ(r.marks[1].left, 5);
    EXPECT_EQ(r.marks[2].typeIndex, kUnclassifiedIndex);
    EXPECT_EQ(r.marks[2].square, 1);
}

TEST_F(CalculateTest, RefusesWithoutReadersOrMethod)
{
    CalculationInput in;
    in.method = 9;
    EXPECT_EQ(CheckCalculation(in, state), CalculationCheck::ReadersNotFit);
    EXPECT_EQ(notices.notices.size(), 1u);

    setReaders(0, 1, rgbColor(1, 2, 3), rgbColor(1, 2, 3));
    in.method = 0;
    in.readers = readers;
    EXPECT_EQ(CheckCalculation(in, state), CalculationCheck::NoMethod);
    EXPECT_EQ(notices.lastNotice().prompt, "Please select sort method and repeat action.");
}

TEST_F(CalculateTest, DivisionErrorIsReportedAndKeepsEarlierCounts)
{
    setBorder(13, "100");
    setReaders(13, 1, rgbColor(0, 100, 100), rgbColor(0, 100, 50));
    readers.left[1] = rgbColor(0, 0, 10);
    readers.right[1] = rgbColor(0, 50, 0); // B = 0: its split measure is undefined
    CalculationInput in;
    in.method = 13;
    in.readers = readers;
    in.liveTargets = 1;
    in.targets = {{0, 0, rgbColor(0, 100, 80)}};
    ASSERT_EQ(CheckCalculation(in, state), CalculationCheck::Ready);
    CalculationResult r;
    CountCalculation(in, state, r);
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.balanceBorder, -1); // the halves failed before the border was found
    EXPECT_TRUE(notices.errors.empty()); // held for the caller, who reports it once it has ended
    ReportCalculationFailure(notices, r);
    ASSERT_EQ(notices.errors.size(), 1u);
    EXPECT_NE(notices.errors[0].find("cmdOkRGB_Click"), std::string::npos);
    EXPECT_NE(notices.errors[0].find("Division by zero"), std::string::npos);
}

// A type without readers takes no target. Under a share method the empty readers (white) have a
// share of a third, so a grey target used to be counted in the first empty type, with boxes
// showing nothing.
TEST_F(CalculateTest, ATypeWithoutReadersTakesNothing)
{
    const ColorValue brownA = rgbColor(150, 100, 60);
    const ColorValue brownB = rgbColor(120, 80, 50);
    const ColorValue grey = rgbColor(128, 128, 128);
    for (const int method : {3, 9}) {
        SCOPED_TRACE(method);
        readers = ReaderColours{};
        InitReaderItems(state.leftReaders, state.rightReaders);
        setReaders(method, 6, brownA, brownB);
        state.SortMethod = method;
        state.TargetColors = {brownA, grey, rgbColor(0, 0, 0)};
        state.MapColors = state.TargetColors;
        SortLists lists;
        BuildSortLists(state.TargetColors, method, 3, lists);
        state.TargetRecords = lists.TargetRecords;
        CalculationInput in;
        in.method = method;
        in.readers = readers;
        in.diameter = 12;
        in.liveTargets = 3;
        in.targets = {{1, 2, brownA}, {3, 4, grey}, {5, 6, rgbColor(0, 0, 0)}};
        CalculationResult r;
        CountCalculation(in, state, r);
        ASSERT_TRUE(r.completed);
        for (int type = 0; type < 5; ++type)
            EXPECT_EQ(r.counts[static_cast<size_t>(type)], 0) << type;
        EXPECT_EQ(r.counts[5], 1);
        EXPECT_EQ(r.counts[6], 2);
    }
}
