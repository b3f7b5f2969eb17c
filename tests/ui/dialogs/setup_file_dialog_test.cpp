#include "ui/dialogs/setup_file_dialog.h"
#include "io/program/program_services.h"
#include "core/analysis/analysis_session.h"
#include "core/program/setup_file_rules.h"

#include "core/base/settings_store.h"
#include "support/scoped_fake_notices.h"
#include "support/program_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tintara;
using tintara::test::ProgramFolder;
using tintara::testing::ScopedFakeNotices;

namespace {

// What the program's session asks of those who keep the settings of a setup file, and the
// detection settings it reads into the store itself (a file without them gives the defaults).
struct SetupFileCalls : AnalysisObserver {
    std::vector<std::string> calls;
    SettingsStore* store = nullptr;
    void setupFileSaving(int mode, const std::string& f) override
    {
        calls.push_back((mode == kSaveSortMethod ? "writeSort " : mode == kSaveWhiteBalance ? "writeWhite " : "writeAuto ") + f);
    }
    void setupFileOpening(int mode, const std::string& f) override
    {
        calls.push_back((mode == kOpenSortMethod ? "readSort " : "readWhite ") + f);
        store->setDia("cdContrastObject", ""); // read again after this
    }
    // The calls heard, with "readAuto" where the detection settings were read since.
    std::vector<std::string> heard(const std::string& file)
    {
        std::vector<std::string> all = calls;
        if (store->dia("cdContrastObject") == "25")
            all.push_back("readAuto " + file);
        return all;
    }
};

struct SetupDialogWindow : ::testing::Test {
    ProgramFolder program;
    ScopedFakeNotices notices;
    MemorySettingsStore store;
    SettingsStore* previousStore = nullptr;
    SetupFileCalls setupFiles;
    std::vector<std::string>& calls = setupFiles.calls;

    void SetUp() override
    {
        previousStore = setSettingsStore(&store);
        setupFiles.store = &store;
        programSession().addObserver(&setupFiles);
    }
    void TearDown() override
    {
        programSession().removeObserver(&setupFiles);
        setSettingsStore(previousStore);
    }

    std::string folder(const std::string& sub) const { return program.path() + "/SaveSetup/" + sub; }

    std::unique_ptr<SetupFileDialog> dialog(int mode, const std::string& start)
    {
        auto d = std::make_unique<SetupFileDialog>();
        d->dialogMode = mode;
        d->setupPath = start;
        d->prepare();
        return d;
    }
};

} // namespace

TEST_F(SetupDialogWindow, LookFollowsTheMode)
{
    auto save = dialog(kSaveSortMethod, folder("Red"));
    EXPECT_EQ(save->windowTitle(), "Tintara, save setup file...");
    EXPECT_FALSE(save->warningLabel->isHidden());
    EXPECT_FALSE(save->openButton->isEnabled());
    EXPECT_EQ(save->saveButton->toolTip(), "Save");
    EXPECT_FALSE(save->saveButton->isEnabled());
    EXPECT_EQ(save->pathFrame->title(), "Save file in default setting path");

    auto white = dialog(kOpenWhiteBalance, folder("WhiteBalance"));
    EXPECT_EQ(white->windowTitle(), "Tintara, open setup white balance");
    EXPECT_TRUE(white->pathFrame->isHidden());
    EXPECT_TRUE(white->warningLabel->isHidden());
    EXPECT_EQ(white->saveButton->toolTip(), "Open");
    // The starting folder is created.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder("WhiteBalance"))));
}

TEST_F(SetupDialogWindow, ConfirmingAddsIniAndRunsTheWriter)
{
    auto d = dialog(kSaveSortMethod, folder("Red"));
    QTest::keyClicks(d->nameField, "a.ini");
    EXPECT_TRUE(d->saveButton->isEnabled());
    QTest::keyClick(d->nameField, Qt::Key_Return);
    const std::string file = folder("Red") + "/a.ini.ini";
    EXPECT_EQ(calls, (std::vector<std::string>{"writeSort " + file}));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->cancelledByUser);
    ASSERT_FALSE(notices.notices.empty());
    EXPECT_EQ(notices.notices.back().prompt, "Save setup file complete.");
    EXPECT_EQ(notices.notices.back().timeoutMs, 1000);
}

TEST_F(SetupDialogWindow, BlankNameIsRefusedAndTheDialogStays)
{
    auto d = dialog(kSaveSortMethod, folder("Red"));
    d->nameField->setText("   ");
    d->onSave();
    EXPECT_TRUE(notices.sawNotice("Please insert file name..."));
    EXPECT_TRUE(calls.empty());
}

TEST_F(SetupDialogWindow, OpeningAMissingNameCreatesItAndRunsBothReaders)
{
    auto d = dialog(kOpenSortMethod, folder(""));
    d->nameField->setText("fresh");
    d->onSave();
    const std::string file = program.path() + "/SaveSetup/fresh.ini";
    EXPECT_EQ(setupFiles.heard(file), (std::vector<std::string>{"readSort " + file, "readAuto " + file}));
    EXPECT_TRUE(notices.sawNotice("Open setup file complete."));
}

TEST_F(SetupDialogWindow, DoubleClickConfirmsWithThatFile)
{
    EnsureFolder(folder("Red"));
    EnsureFile(folder("Red") + "/kept.ini");
    auto d = dialog(kOpenSortMethod, folder("Red"));
    ASSERT_EQ(d->file->count(), 1);
    QListWidgetItem* item = d->file->item(0);
    d->file->setCurrentItem(item);
    emit d->file->itemDoubleClicked(item);
    EXPECT_EQ(d->nameField->text(), "kept");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "readSort " + folder("Red") + "/kept.ini");
}

TEST_F(SetupDialogWindow, EscInTheNameBoxClosesWithoutCancel)
{
    auto d = dialog(kSaveSortMethod, folder("Red"));
    QTest::keyClick(d->nameField, Qt::Key_Escape);
    EXPECT_FALSE(d->cancelledByUser);
    EXPECT_TRUE(calls.empty());

    auto c = dialog(kSaveSortMethod, folder("Red"));
    QTest::mouseClick(c->cancelButton, Qt::LeftButton);
    EXPECT_TRUE(c->cancelledByUser);
    EXPECT_EQ(c->result(), QDialog::Rejected);
}

TEST_F(SetupDialogWindow, StandardOpenRouteStartsInTheProgramFolderAndOpensOnRequest)
{
    auto d = dialog(kOpenSortMethod, folder(""));
    const std::string chosen = program.path() + "/elsewhere.ini";
    notices.openAnswers.push_back({true, chosen, 1});
    d->onChooseFolder();
    ASSERT_EQ(notices.openRequests.size(), 1u);
    EXPECT_EQ(notices.openRequests[0].initialPath, program.path());
    EXPECT_EQ(notices.openRequests[0].filter, "*.ini|*.ini");
    EXPECT_EQ(d->pathField->text().toStdString(), chosen);
    EXPECT_EQ(store.dia("cdOpenAsDirNetSetting"), chosen);
    EXPECT_TRUE(calls.empty()); // not read yet

    // A missing file is named to the user and nothing is read from it: the dialog stays open.
    d->onOpen();
    EXPECT_TRUE(setupFiles.heard(chosen).empty());
    EXPECT_TRUE(notices.sawNotice("File does not exist. Please select new file"));
    EXPECT_FALSE(notices.sawNotice("Open setup file complete."));

    ASSERT_TRUE(EnsureFile(chosen));
    // Enter in the chosen-file box confirms with that file, not with the empty name box.
    QTest::keyClick(d->pathField, Qt::Key_Return);
    EXPECT_EQ(setupFiles.heard(chosen), (std::vector<std::string>{"readSort " + chosen, "readAuto " + chosen}));
}

TEST_F(SetupDialogWindow, StandardSaveRouteWritesAtOnceAndRemembersTheFile)
{
    store.setDia("cdOpenAsDirNetSetting", program.path() + "/sets/old.ini"); // the folder does not exist yet
    auto d = dialog(kSaveSortMethod, folder("Red"));
    EXPECT_EQ(d->pathField->text().toStdString(), program.path() + "/sets/old.ini");
    const std::string chosen = program.path() + "/sets/new.ini";
    notices.saveAnswers.push_back({true, chosen, 1});
    d->onChooseFolder();
    EXPECT_EQ(notices.saveRequests[0].initialPath, program.path() + "/sets/");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(program.path() + "/sets")).isDir());
    EXPECT_EQ(calls, (std::vector<std::string>{"writeSort " + chosen}));
    EXPECT_EQ(store.dia("cdOpenAsDirNetSetting"), chosen);
    EXPECT_TRUE(notices.sawNotice("Save setup file complete."));

    auto none = dialog(kSaveSortMethod, folder("Red"));
    notices.saveAnswers.push_back({}); // cancelled
    calls.clear();
    none->onChooseFolder();
    EXPECT_TRUE(calls.empty());
}

TEST_F(SetupDialogWindow, OpenButtonWithoutAFileAsksForOne)
{
    auto d = dialog(kOpenSortMethod, folder(""));
    d->onOpen();
    EXPECT_TRUE(notices.sawNotice("Please insert file name from CommonDialog..."));
    EXPECT_TRUE(calls.empty());
}
