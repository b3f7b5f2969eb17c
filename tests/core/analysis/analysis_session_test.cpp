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
