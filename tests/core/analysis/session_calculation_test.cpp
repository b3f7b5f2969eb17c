// A calculation run by the session: what its observers hear, in order, and what it leaves in the
// session's state; a cleared result leaves nothing behind.
#include "core/analysis/analysis_session.h"
#include "core/base/settings_store.h"
#include "core/colour/sort_methods.h"
#include "support/method_setups.h"
#include "core/picture/pixel_buffer.h"
#include "support/fake_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tintara;
using tintara::testing::RedBlueSetup;

namespace {

struct Steps : AnalysisObserver {
    std::vector<std::string> heard;
    int borderType = -1;
    void calculationStarted() override { heard.push_back("started"); }
    void calculationEnded() override { heard.push_back("ended"); }
    void calculationRefused() override { heard.push_back("refused"); }
    void balanceBorderPlaced(int type) override
    {
        heard.push_back("border");
        borderType = type;
    }
    void resultsCleared() override { heard.push_back("cleared"); }
    void colourModelRebuilt() override { heard.push_back("rebuilt"); }
    void calculated(const CalculationResult& r) override
    {
        heard.push_back(r.started ? "calculated" : "calculated unstarted");
    }
    void diameterChanged(int diameter) override { heard.push_back("diameter " + std::to_string(diameter)); }
    void readersChanged(int method) override { heard.push_back("readers " + std::to_string(method)); }
    void targetSampled(int slot, ColorValue) override { heard.push_back("sampled " + std::to_string(slot)); }
};

// The map squares the session paints while it rebuilds the colour model.
struct CountingMap : ReportMap {
    std::vector<int> squares;
    void PaintMapSquare(int square, ColorValue) override { squares.push_back(square); }
    void ShowNumberLabel(int) override {}
    void MoveBorderLine(int) override {}
};

// Three red discs and one blue on a pale ground, a target on each and one on the ground.
PixelBuffer discs()
{
    PixelBuffer picture;
    picture.Create(100, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            picture.SetPixel(x, y, rgbColor(235, 225, 215));
    const ColorValue colours[] = {rgbColor(200, 40, 30), rgbColor(190, 40, 30), rgbColor(210, 40, 30),
                                  rgbColor(20, 30, 160)};
    for (int k = 0; k < 4; ++k)
        for (int y = 12; y <= 28; ++y)
            for (int x = 12 + 20 * k; x <= 28 + 20 * k; ++x)
                picture.SetPixel(x, y, colours[k]);
    return picture;
}

struct SessionCalculationTest : ::testing::Test {
    MemorySettingsStore store;
    tintara::testing::FakeNotices ui;
    AnalysisSession session{store, ui};
    Steps steps;
    PixelBuffer picture = discs();
    ReaderColours readers;

    void SetUp() override
    {
        const SortSetup setup = RedBlueSetup();
        session.applySetup(setup);
        readers.left = setup.left;
        readers.right = setup.right;
        session.placeTargets(picture, {{20, 20}, {40, 20}, {60, 20}, {80, 20}, {95, 5}}, 8);
        session.addObserver(&steps);
    }
};

} // namespace

TEST_F(SessionCalculationTest, ObserversHearEachStepAndTheCountsStayAsNumbers)
{
    CountingMap map;
    session.setColourMap(&map);
    int pumped = 0;
    const CalculationResult r = session.calculate(&picture, readers, {true, true, true, true, true, true, true},
                                                  [&] { ++pumped; });
    ASSERT_TRUE(r.completed) << (ui.errors.empty() ? std::string() : ui.errors.front());
    EXPECT_EQ(steps.heard, (std::vector<std::string>{"started", "cleared", "rebuilt", "ended", "calculated"}));
    EXPECT_EQ(pumped, 1);
    EXPECT_EQ(r.counts[0], 3);
    EXPECT_EQ(r.counts[1], 1);
    EXPECT_EQ(r.counts[kUnclassifiedIndex], 1);
    EXPECT_EQ(r.difference, 0);
    EXPECT_EQ(session.state().TypeCounts, r.counts);
    // The shown colour map was painted, one square per target, in the method's order.
    EXPECT_EQ(map.squares, (std::vector<int>{0, 1, 2, 3, 4}));

    // Cleared: nothing of the calculation stays, marks a window placed from it included.
    session.editor().marks().add(0, r.marks[0].left, r.marks[0].top, 8, kTypeFillColours[0]);
    steps.heard.clear();
    session.clearResults();
    EXPECT_EQ(steps.heard, std::vector<std::string>{"cleared"});
    EXPECT_EQ(session.state().TypeCounts, (std::array<int, 7>{}));
    EXPECT_TRUE(session.lastMarks().empty());
    for (int type = 0; type < 7; ++type)
        EXPECT_TRUE(session.editor().marks().of(type).empty()) << type;

    // The same targets counted with no map shown give the same counts.
    session.setColourMap(nullptr);
    const CalculationResult again = session.calculate(&picture, readers);
    EXPECT_EQ(again.counts, r.counts);
    EXPECT_EQ(map.squares.size(), 5u);
    EXPECT_EQ(session.state().MapColors.size(), 5u); // the list follows without a map

}

TEST_F(SessionCalculationTest, ARefusedCalculationClearsNothing)
{
    const CalculationResult first = session.calculate(&picture, readers);
    ASSERT_TRUE(first.completed);
    steps.heard.clear();
    ReaderColours halfDefined = readers; // type 2 without its right reader
    halfDefined.right[1] = kUnsetColor;
    const CalculationResult refused = session.calculate(&picture, halfDefined);
    EXPECT_FALSE(refused.started);
    EXPECT_EQ(steps.heard, (std::vector<std::string>{"refused", "calculated unstarted"}));
    EXPECT_EQ(session.state().TypeCounts, first.counts);
}

TEST_F(SessionCalculationTest, DiameterReadersAndSampledTargetsAreTold)
{
    session.setDiameter(8); // as it is: nothing to tell
    session.setDiameter(14);
    EXPECT_EQ(session.diameter(), 14);
    session.readersChanged(3);
    session.targetSampled(2, rgbColor(1, 2, 3));
    EXPECT_EQ(steps.heard, (std::vector<std::string>{"diameter 14", "readers 3", "sampled 2"}));
}
