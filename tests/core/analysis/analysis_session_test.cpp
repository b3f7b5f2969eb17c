// What an analysis session tells those who watch it: every edit of its targets, a method chosen,
// a replaced picture, a request for the unsorted view; each observer once, in the order they
// came, and one that leaves (or is sent away) while the others are told hears nothing more.
#include "core/analysis/analysis_session.h"
#include "core/base/settings_store.h"
#include "support/fake_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tintara;

namespace {

struct Recorder : AnalysisObserver {
    std::vector<std::string> heard;
    AnalysisSession* session = nullptr;
    AnalysisObserver* sendAway = nullptr; // removed from the session when the targets change

    void targetsChanged() override
    {
        heard.push_back("targets");
        if (sendAway)
            session->removeObserver(sendAway);
    }
    void calculated(const CalculationResult&) override { heard.push_back("calculated"); }
    void pictureReplaced() override { heard.push_back("picture"); }
    void methodChosen(int method, int diameter) override
    {
        heard.push_back("method " + std::to_string(method) + " " + std::to_string(diameter));
    }
    void unsortRequested(bool keep) override { heard.push_back(keep ? "unsort keeping" : "unsort"); }
};

struct AnalysisSessionTest : ::testing::Test {
    MemorySettingsStore store;
    tintara::testing::FakeNotices ui;
    AnalysisSession session{store, ui};
};

} // namespace

TEST_F(AnalysisSessionTest, TellsEachObserverOnceOfEveryChange)
{
    Recorder first, second;
    session.addObserver(&first);
    session.addObserver(&second);
    session.addObserver(&first); // a second call adds nothing

    session.editor().AddTarget(20, 20); // an edit through the targets' editor
    session.chooseMethod(3, 16);
    EXPECT_EQ(session.state().SortMethod, 3);
    session.pictureReplaced();
    session.requestUnsort(true);
    session.requestUnsort(false);
    session.targetsReplaced();
    session.calculate(nullptr, ReaderColours{});

    const std::vector<std::string> expected = {"targets", "method 3 16", "picture",   "unsort keeping",
                                               "unsort",  "targets",     "calculated"};
    EXPECT_EQ(first.heard, expected);
    EXPECT_EQ(second.heard, expected);
    EXPECT_EQ(session.lastInput().liveTargets, 1);
    EXPECT_EQ(session.lastInput().method, 3);

    session.removeObserver(&second);
    session.chooseMethod(0, 12);
    EXPECT_EQ(first.heard.back(), "method 0 12");
    EXPECT_EQ(second.heard.size(), expected.size());
}

TEST_F(AnalysisSessionTest, AnObserverSentAwayWhileOthersAreToldHearsNothingMore)
{
    Recorder closing, later;
    closing.session = &session;
    closing.sendAway = &later; // as a window closed by another's reaction
    session.addObserver(&closing);
    session.addObserver(&later);

    session.targetsReplaced();
    EXPECT_EQ(closing.heard, std::vector<std::string>{"targets"});
    EXPECT_TRUE(later.heard.empty());
    session.pictureReplaced();
    EXPECT_TRUE(later.heard.empty());
}

namespace {

struct DiameterRecorder : AnalysisObserver {
    std::vector<std::string> heard;
    void methodDiameterChanged(int method, int diameter) override
    {
        heard.push_back(std::to_string(method) + ":" + std::to_string(diameter));
    }
    void sortAgainRequested() override { heard.push_back("sort again"); }
    void allTargetsRemoved(bool open) override { heard.push_back(open ? "removed, windows open" : "removed"); }
};

} // namespace

// Each method keeps its own diameter as a number: a method takes the unsorted view's on first use
// and keeps it when the unsorted view's changes later; new targets get the current method's.
TEST_F(AnalysisSessionTest, KeepsEachMethodsDiameterAndGivesItToNewTargets)
{
    DiameterRecorder heard;
    session.addObserver(&heard);
    TargetEditor& editor = session.editor();

    // Nothing kept and no start diameter: new targets keep the diameter the targets have.
    editor.table().setTemplateDiameter(9);
    EXPECT_EQ(session.newTargetDiameter(), -1);
    editor.AddTarget(30, 30);
    EXPECT_DOUBLE_EQ(editor.table().templateDiameter(), 9);
    // Only the start diameter: new targets get it.
    session.setStartDiameter(14);
    editor.AddTarget(60, 30);
    EXPECT_DOUBLE_EQ(editor.table().templateDiameter(), 14);

    session.keepMethodDiameters(12);
    EXPECT_EQ(session.methodDiameter(0), 12);
    session.setCurrentMethod(0);
    editor.ChangeDiameter(20); // the unsorted view's diameter follows its targets
    EXPECT_EQ(session.methodDiameter(0), 20);
    EXPECT_EQ(session.methodDiameter(3), 20); // first use: the unsorted view's
    session.setMethodDiameter(0, 8);
    EXPECT_EQ(session.methodDiameter(3), 20); // kept once taken
    EXPECT_EQ(session.methodDiameter(5), 8);

    session.setCurrentMethod(3);
    editor.AddTarget(90, 30);
    EXPECT_DOUBLE_EQ(editor.table().templateDiameter(), 20);
    // A method's setup carries its diameter into the file.
    EXPECT_EQ(session.readerModel().setupOfReaders().diameterText, "20");

    session.dropMethodDiameters();
    EXPECT_EQ(session.newTargetDiameter(), 14);
    EXPECT_EQ(heard.heard, (std::vector<std::string>{"0:20", "0:8"}));
}

// Targets removed under a method: the windows that show the readers hear it, and they sort again
// only when the editor asks for it.
TEST_F(AnalysisSessionTest, TellsOfTargetsRemovedAndOfSortingAgain)
{
    DiameterRecorder heard;
    session.addObserver(&heard);
    session.editor().AddTarget(30, 30);
    session.setCurrentMethod(3);
    session.editor().RemoveAllTargets();
    EXPECT_EQ(session.state().SortMethod, 0);
    session.requestSortAgain();
    EXPECT_EQ(heard.heard, (std::vector<std::string>{"removed", "sort again"}));
}
