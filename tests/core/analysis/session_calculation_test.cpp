// A calculation run by the session: what its observers hear, in order, and what it leaves in the
// session's state; a cleared result leaves nothing behind.
#include "core/analysis/analysis_session.h"
#include "core/base/settings_store.h"
#include "core/colour/sort_methods.h"
#include "support/method_setups.h"
#include "core/picture/pixel_buffer.h"
#include "support/fake_notices.h"
#include "support/temp_folder.h"
#include "core/program/setup_file_rules.h"

#include <fstream>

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
    void targetsChanged() override { heard.push_back("targets"); }
    void targetsCleared() override { heard.push_back("cleared all"); }
    void targetsTransferred(int added) override { heard.push_back("transferred " + std::to_string(added)); }
    void zoomLevelChosen(int level) override { heard.push_back("zoom " + std::to_string(level)); }
    void startDiameterShown(int diameter) override { heard.push_back("start diameter " + std::to_string(diameter)); }
    void whitePicked(ColorValue colour) override { heard.push_back("white " + std::to_string(colour)); }
    void setupFileSaving(int mode, const std::string& file) override
    {
        heard.push_back("save " + std::to_string(mode) + " " + file);
    }
    void setupFileOpening(int mode, const std::string& file) override
    {
        heard.push_back("open " + std::to_string(mode) + " " + file);
    }
};

// A method with halves (H, border 3): red and green in half 1, blue in half 2.
SortSetup HalvesSetup()
{
    SortSetup s;
    s.method = 9;
    s.borderText = "3";
    const ColorValue colours[3][2] = {{rgbColor(255, 0, 0), rgbColor(200, 0, 0)},
                                      {rgbColor(0, 255, 0), rgbColor(0, 200, 0)},
                                      {rgbColor(0, 0, 255), rgbColor(0, 0, 200)}};
    for (size_t t = 0; t < 3; ++t) {
        s.left[t] = colours[t][0];
        s.right[t] = colours[t][1];
        s.leftValue[t] = formatReal(ReaderValue(colours[t][0], 9, 3));
        s.rightValue[t] = formatReal(ReaderValue(colours[t][1], 9, 3));
    }
    s.signs = {"+", "-", "-", "-", "-", "-"};
    s.weights = {"1", "0", "0", "0", "0", "0"};
    return s;
}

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
        session.state().WritesWorkingFiles = false; // the texts are kept, no file is left behind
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

// The balance border of a method with halves is told while the calculation runs, before it ends;
// the session holds the results until the targets change or the results are cleared.
TEST_F(SessionCalculationTest, TheBorderIsToldBeforeTheEndAndResultsLastUntilTheTargetsChange)
{
    EXPECT_FALSE(session.hasResults());
    const SortSetup setup = HalvesSetup();
    session.applySetup(setup);
    ReaderColours halves;
    halves.left = setup.left;
    halves.right = setup.right;
    const CalculationResult r = session.calculate(&picture, halves);
    ASSERT_TRUE(r.completed) << (ui.errors.empty() ? std::string() : ui.errors.front());
    EXPECT_EQ(steps.heard,
              (std::vector<std::string>{"started", "cleared", "rebuilt", "border", "ended", "calculated"}));
    EXPECT_EQ(steps.borderType, 1); // green, type 2, is the last of half 1
    EXPECT_EQ(r.balanceBorder, 1);
    EXPECT_TRUE(session.hasResults());

    // A refused calculation leaves them; a change of the targets or a clearing takes them.
    ReaderColours halfDefined = halves;
    halfDefined.right[1] = kUnsetColor;
    EXPECT_FALSE(session.calculate(&picture, halfDefined).started);
    EXPECT_TRUE(session.hasResults());
    session.targetsReplaced();
    EXPECT_FALSE(session.hasResults());
    session.calculate(&picture, halves);
    EXPECT_TRUE(session.hasResults());
    session.clearResults();
    EXPECT_FALSE(session.hasResults());
    session.calculate(&picture, halves);
    session.editor().AddTarget(50, 30);
    EXPECT_FALSE(session.hasResults());
}

// A failure while counting is reported once the observers heard that the calculation ended, so
// that the busy pointer is gone before the message shows; the counts so far stay.
TEST_F(SessionCalculationTest, AFailureIsReportedAfterTheEnd)
{
    struct ErrorsAtEnd : AnalysisObserver {
        tintara::testing::FakeNotices* ui = nullptr;
        size_t errorsAtEnd = 99;
        void calculationEnded() override { errorsAtEnd = ui->errors.size(); }
    } atEnd;
    atEnd.ui = &ui;
    session.addObserver(&atEnd);
    SortSetup setup = HalvesSetup();
    setup.method = 13; // G/B: the blue readers are fine, a reader without blue is not
    setup.borderText = "100";
    setup.left[1] = rgbColor(0, 0, 10);
    setup.right[1] = rgbColor(0, 50, 0);
    setup.left[2] = setup.right[2] = kUnsetColor;
    setup.leftValue = setup.rightValue = {};
    session.applySetup(setup);
    ReaderColours readers13;
    readers13.left = setup.left;
    readers13.right = setup.right;
    const CalculationResult r = session.calculate(&picture, readers13);
    session.removeObserver(&atEnd);
    ASSERT_TRUE(r.started); // the readers pass the checks; counting fails
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(atEnd.errorsAtEnd, 0u);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("cmdOkRGB_Click"), std::string::npos);
    EXPECT_EQ(steps.heard.back(), "calculated");
    EXPECT_EQ(session.state().TypeCounts, r.counts);
}

// Changes the windows make through the session: each target change is one undo step, and the
// observers hear what the windows act on.
TEST_F(SessionCalculationTest, TargetsZoomWhiteAndSetupFilesGoThroughTheSession)
{
    TargetEditor& editor = session.editor();
    const int steps0 = editor.undoSteps();
    const int live = session.targets().liveCount();
    steps.heard.clear();
    EXPECT_EQ(session.addTargets({{10, 10}, {30, 10}, {50, 10}}).added, 3);
    EXPECT_EQ(session.targets().liveCount(), live + 3);
    EXPECT_EQ(editor.undoSteps(), steps0 + 1); // one change of the targets
    ASSERT_FALSE(steps.heard.empty());
    EXPECT_EQ(steps.heard.back(), "transferred 3");
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(session.targets().liveCount(), live);

    // Up to the last slot: the point that fills it is the last one added.
    std::vector<AnalysisSession::Point> many;
    for (int i = 0; i < kMaxTargets + 5; ++i)
        many.push_back({5.0 + (i % 20) * 3, 5.0 + (i / 20) * 3});
    const int slotsBefore = session.state().TargetSlots;
    EXPECT_EQ(session.addTargets(many).added, kMaxTargets - slotsBefore);
    EXPECT_EQ(session.state().TargetSlots, kMaxTargets);

    steps.heard.clear();
    const int steps1 = editor.undoSteps();
    session.clearTargets();
    EXPECT_EQ(session.targets().liveCount(), 0);
    EXPECT_EQ(editor.undoSteps(), steps1 + 1);
    EXPECT_EQ(steps.heard.back(), "cleared all");
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(session.targets().liveCount(), kMaxTargets);

    steps.heard.clear();
    session.chooseZoomLevel(5);
    EXPECT_EQ(session.state().ZoomLevel, 5);
    session.showStartDiameter(16);
    EXPECT_FALSE(session.whitePickWanted());
    session.setWhitePickWanted(true);
    EXPECT_TRUE(session.whitePickWanted());
    session.whitePicked(rgbColor(250, 250, 240));
    EXPECT_EQ(steps.heard, (std::vector<std::string>{"zoom 5", "start diameter 16",
                                                     "white " + std::to_string(rgbColor(250, 250, 240))}));
}

// Targets added from found objects: never past 238 present, and never a second target where one
// stands (the same nucleus transferred again) or twice for one point of the list.
TEST_F(SessionCalculationTest, AddedTargetsNeverPassTheLimitNorStandTwiceOnAPoint)
{
    ASSERT_EQ(session.targets().liveCount(), 5);
    AnalysisSession::AddedTargets r =
        session.addTargets({{20, 20}, {20.3, 19.8}, {33.5, 10.25}, {33.5, 10.25}, {80, 20}});
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.alreadyThere, 4);
    EXPECT_EQ(r.noRoom, 0);
    ASSERT_EQ(session.targets().liveCount(), 6);
    // The centre is taken as given, not rounded to a pixel.
    const TargetSlot& added = session.targets().slot(session.targets().slotCount());
    EXPECT_DOUBLE_EQ(added.centreX(), 33.5);
    EXPECT_DOUBLE_EQ(added.centreY(), 10.25);

    std::vector<AnalysisSession::Point> fill;
    for (int i = 0; i < kMaxTargets; ++i)
        fill.push_back({2.0 + (i % 30) * 3, 24.0 + (i / 30) * 2});
    r = session.addTargets(fill);
    EXPECT_EQ(r.added, kMaxTargets - 6);
    EXPECT_EQ(r.noRoom, 6);
    EXPECT_EQ(session.targets().liveCount(), kMaxTargets);

    // At the limit nothing comes, not even the first point again: the transfer is over with none.
    steps.heard.clear();
    r = session.addTargets({{21, 33}, {20, 20}});
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.noRoom, 1);
    EXPECT_EQ(r.alreadyThere, 1);
    EXPECT_EQ(session.targets().liveCount(), kMaxTargets);
    EXPECT_EQ(steps.heard.back(), "transferred 0");

    // A target cleared makes room for one, though its slot stays.
    session.editor().RemoveTarget(1);
    r = session.addTargets({{1, 38}, {3, 38}});
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.noRoom, 1);
    EXPECT_EQ(session.targets().liveCount(), kMaxTargets);
}

// The setup file dialog's files: the session names a sort-method file it cannot read and takes
// nothing from it; otherwise those who keep the settings hear of the file, and the detection
// settings are read into the store by the session itself.
TEST_F(SessionCalculationTest, SetupFilesAreSavedAndOpenedThroughTheSession)
{
    const tintara::testing::TempFolder folder;
    const std::string file = (folder.path() / "set.ini").string();
    const std::string missing = (folder.path() / "gone.ini").string();
    std::ofstream(file) << "[TARGET]\n";
    steps.heard.clear();

    EXPECT_FALSE(session.openSetupFile(kOpenSortMethod, missing));
    EXPECT_TRUE(steps.heard.empty());
    EXPECT_EQ(ui.lastNotice().prompt, "File does not exist. Please select new file");
    EXPECT_EQ(store.dia("cdContrastObject"), "");

    EXPECT_TRUE(session.openSetupFile(kOpenSortMethod, file));
    EXPECT_EQ(store.dia("cdContrastObject"), "25"); // the default of a file without detection settings
    store.setDia("cdContrastObject", "");
    EXPECT_TRUE(session.openSetupFile(kOpenAutoDetect, file));
    EXPECT_EQ(store.dia("cdContrastObject"), "25");
    EXPECT_TRUE(session.openSetupFile(kOpenWhiteBalance, file));
    session.saveSetupFile(kSaveSortMethod, file);
    session.saveSetupFile(kSaveAutoDetect, file);
    EXPECT_EQ(steps.heard, (std::vector<std::string>{"open 2 " + file, "open 4 " + file, "save 1 " + file,
                                                     "save 5 " + file}));
}
