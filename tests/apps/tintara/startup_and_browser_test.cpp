/*
 * Tests the splash and about box, the single-copy check at startup, a full first start, and the
 * picture browser. Startup tests set a lock path and a showSplash callback that drives the splash
 * by hand. The Browser fixture swaps in an in-memory settings store and restores the previous one
 * after each test, so stored folders and the recent list can be read back. It also builds a pics
 * folder holding two real pictures, a text file and a GIF header with no picture data.
 */
#include "io/picture/picture_file.h"
#include "core/program/app_state.h"
#include "core/base/settings_store.h"
#include "io/desktop/single_instance.h"
#include "ui/main_window/about_window.h"
#include "ui/base/window_registry.h"
#include "apps/tintara/startup.h"
#include "support/scoped_fake_notices.h"
#include "ui/dialogs/picture_browser.h"
#include "io/program/program_services.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::ScopedFakeNotices;

// The splash hides on its fortieth tick: after 39 ticks it is still shown and one more closes it.
// The about box, with keepOpen set, ignores 100 ticks and closes only through OK.
TEST(Splash, ClosesItselfAfterFortyTicksAndTheAboutBoxDoesNot)
{
    AboutWindow splash;
    EXPECT_EQ(splash.timer()->interval(), 40);
    splash.show();
    EXPECT_FALSE(splash.okButton()->isVisible());
    EXPECT_FALSE(splash.flag(0)->isVisible());
    EXPECT_TRUE(splash.versionLabel()->text().startsWith("V1."));
    for (int i = 0; i < 39; ++i)
        splash.tick();
    EXPECT_TRUE(splash.isVisible());
    splash.tick();
    EXPECT_FALSE(splash.isVisible());

    AboutWindow about;
    // keepOpen makes the same window act as the about box, which shows the OK button and the flags
    // the splash hides.
    about.keepOpen = true;
    about.show();
    EXPECT_TRUE(about.okButton()->isVisible());
    EXPECT_TRUE(about.flag(1)->isVisible());
    for (int i = 0; i < 100; ++i)
        about.tick();
    EXPECT_TRUE(about.isVisible());
    about.okButton()->click();
    EXPECT_FALSE(about.isVisible());
}

TEST(Startup, SecondCopyIsRefusedWithANotice)
{
    QTemporaryDir dir;
    const QString lock = dir.filePath("Tintara.lock");
    // The first lock is held for the whole test, so Main finds the lock taken. Its showSplash
    // fails the test if called, which shows the refusal comes before any splash.
    SingleInstance first(lock);
    ASSERT_TRUE(first.tryAcquire());
    ScopedFakeNotices notices;
    Program program;
    StartupOptions options;
    options.lockPath = lock;
    options.showSplash = [](AboutWindow&) { ADD_FAILURE() << "no splash for a second copy"; };
    EXPECT_FALSE(Main(program, options));
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].prompt, "Sorry, this program is already running!");
    EXPECT_FALSE(program.mainWindow);
}

TEST(Startup, FirstCopyShowsTheSplashThenTheMainWindow)
{
    QTemporaryDir dir;
    MemorySettingsStore store;
    // The previous store and paths are kept because Main writes into appState().paths; both are
    // put back at the end.
    SettingsStore* previous = setSettingsStore(&store);
    const AppPaths paths = appState().paths;
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    Program program;
    StartupOptions options;
    options.lockPath = dir.filePath("Tintara.lock");
    int ticks = 0;
    // The cap of 100 ticks stops the loop if the splash never hides. The count of 40 shows that
    // Main leaves the closing to the splash itself.
    options.showSplash = [&](AboutWindow& splash) {
        splash.show();
        while (splash.isVisible() && ticks < 100) {
            splash.tick();
            ++ticks;
        }
    };
    ASSERT_TRUE(Main(program, options));
    EXPECT_EQ(ticks, 40);
    ASSERT_TRUE(program.mainWindow);
    EXPECT_TRUE(program.mainWindow->isVisible());
    EXPECT_EQ(appState().paths.IniPath, dir.filePath("config/Tintara/Tintara.ini").toStdString());
    // The end-of-program hook is replaced by an empty function before the Exit menu item is
    // clicked.
    program.mainWindow->hooks.endProgram = [] {};
    program.mainWindow->menuClick("keyExit");
    program.mainWindow.reset();
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    appState().paths = paths;
    setSettingsStore(previous);
}

namespace {

struct Browser : ::testing::Test {
    QTemporaryDir dir;
    MemorySettingsStore store;
    SettingsStore* previous = nullptr;
    void SetUp() override
    {
        previous = setSettingsStore(&store);
        // pics/sub is used by the Cancel test as a program folder that holds no files.
        QDir(dir.path()).mkpath("pics/sub");
        QImage img(150, 100, QImage::Format_RGB32);
        img.fill(qRgb(10, 200, 30));
        // name[7] is the first letter of the extension: 'j' in "pics/a.jpg" and 'B' in
        // "pics/b.BMP".
        for (const char* name : {"pics/b.BMP", "pics/a.jpg"})
            WritePictureFile(img, dir.filePath(name), name[7] == 'j' ? PictureFormat::Jpeg : PictureFormat::Bmp);
        // notes.txt is left empty and fake.gif has only a GIF signature. Listing goes by
        // extension, so only the second is listed, and it serves as the damaged picture in the
        // preview test.
        QFile text(dir.filePath("pics/notes.txt"));
        text.open(QIODevice::WriteOnly);
        QFile fake(dir.filePath("pics/fake.gif"));
        fake.open(QIODevice::WriteOnly);
        fake.write("GIF89a but nothing else");
    }
    void TearDown() override { setSettingsStore(previous); }
};

} // namespace

TEST_F(Browser, StartsInTheStoredFolderAndListsPicturesOnly)
{
    store.setDia("cdOpenAsDirPicSetting", dir.filePath("pics").toStdString());
    PictureBrowser browser;
    browser.loadKind = 0;
    browser.formLoad();
    EXPECT_EQ(browser.windowTitle(), QString("Tintara, open file picture ..."));
    EXPECT_EQ(browser.pattern(), QString("*.bmp;*.gif;*.ico;*.jpg;*.png;*.tif;*.tiff;*.wmf"));
    EXPECT_EQ(browser.folder(), dir.filePath("pics"));
    EXPECT_EQ(browser.files(), (QStringList{"a.jpg", "b.BMP", "fake.gif"}));
    EXPECT_EQ(browser.fileList()->currentRow(), 0);
    EXPECT_TRUE(IsWindowOpen("frmFileDir"));
}

TEST_F(Browser, ListsThePngAndTiffPicturesLabsKeep)
{
    QDir(dir.path()).mkpath("lab");
    // Empty files are enough, since only names are listed. .psd is outside the pattern, and the
    // upper-case .TIF is still listed.
    for (const char* name : {"lab/scan.TIF", "lab/scan2.tiff", "lab/stain.png", "lab/stain.psd"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    PictureBrowser browser;
    browser.loadKind = 0;
    browser.formLoad();
    ASSERT_TRUE(browser.setFolder(dir.filePath("lab")));
    EXPECT_EQ(browser.files(), (QStringList{"scan.TIF", "scan2.tiff", "stain.png"}));
}

TEST_F(Browser, PreviewShowsTheSizeAndADamagedFileLeavesItAsItWas)
{
    PictureBrowser browser;
    browser.loadKind = 1;
    browser.withResults = true;
    browser.formLoad();
    ASSERT_TRUE(browser.setFolder(dir.filePath("pics")));
    browser.selectFile("b.BMP");
    EXPECT_EQ(browser.sizeLabel()->text(), QString("Size: 150x100[pix]"));
    EXPECT_EQ(browser.chosenWidth, 150);
    // 150 x 100 pixels (2250 x 1500 twips) fit the box; by the reading rule the preview is 60
    // twips narrower and 200 lower: 2190 x 1300 twips.
    EXPECT_EQ(browser.preview()->size(), QSize(146, 86));
    // The damaged fake.gif does not replace the preview: the size label and chosenWidth still hold
    // b.BMP's 150 x 100.
    browser.selectFile("fake.gif");
    EXPECT_EQ(browser.sizeLabel()->text(), QString("Size: 150x100[pix]"));
    EXPECT_EQ(browser.chosenWidth, 150);
}

TEST_F(Browser, ChoosingStoresTheFolderPerUseAndTheRecentList)
{
    // loadKind and withResults together choose which folder and drive keys are written. The
    // recent-file key cdOpenAsFile1Setting is the same in every case.
    struct Case { int type; bool loadResult; const char* folderKey; const char* driveKey; };
    for (const Case c : {Case{0, false, "cdOpenAsDirPicSetting", "cdOpenAsDrivePicSetting"},
                         Case{1, true, "cdSaveAsDirResSettingLoad", "cdSaveAsDrivePicSettingLoad"},
                         Case{1, false, "cdSaveAsDirResSetting", "cdSaveAsDrivePicSetting"}}) {
        PictureBrowser browser;
        browser.loadKind = c.type;
        browser.withResults = c.loadResult;
        browser.formLoad();
        ASSERT_TRUE(browser.setFolder(dir.filePath("pics")));
        browser.selectFile("a.jpg");
        browser.choose();
        EXPECT_EQ(browser.chosenFile, dir.filePath("pics/a.jpg").toStdString());
        EXPECT_EQ(store.dia(c.folderKey), dir.filePath("pics").toStdString()) << c.folderKey;
        EXPECT_FALSE(store.dia(c.driveKey).empty()) << c.driveKey;
        EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), browser.chosenFile);
        EXPECT_FALSE(IsWindowOpen("frmFileDir"));
    }
}

TEST_F(Browser, CancelChoosesNothingAndEmptyFolderSettingStartsInTheProgramFolder)
{
    const AppPaths paths = appState().paths;
    // The store is empty, so with no stored folder the browser starts in this program folder.
    appState().paths.ProgramPath = dir.filePath("pics/sub").toStdString();
    PictureBrowser browser;
    browser.formLoad();
    EXPECT_EQ(browser.folder(), dir.filePath("pics/sub"));
    // The click is queued before exec, so it runs once the dialog's own event loop starts; without
    // it exec would wait for a user.
    QTimer::singleShot(0, &browser, [&] { browser.findChild<QPushButton*>("cmdCancel")->click(); });
    browser.exec();
    EXPECT_TRUE(browser.chosenFile.empty());
    appState().paths = paths;
}

// Beside the lists, a path can be typed: a folder is shown, a picture is chosen as if picked in
// the lists, anything else is refused with a word and the browser stays.
TEST_F(Browser, ATypedPathShowsAFolderOrChoosesAPicture)
{
    tintara::testing::ScopedFakeNotices ui;
    PictureBrowser browser;
    browser.loadKind = 0;
    browser.formLoad();
    ASSERT_NE(browser.pathField(), nullptr);

    browser.choosePath(dir.filePath("pics"));
    EXPECT_EQ(browser.folder(), dir.filePath("pics"));
    EXPECT_TRUE(browser.chosenFile.empty());

    // A missing file and a file that is not a picture are each refused with one notice, which is
    // why two notices are counted after the loop.
    for (const char* refused : {"pics/missing.jpg", "pics/notes.txt"}) {
        browser.choosePath(dir.filePath(refused));
        EXPECT_TRUE(browser.chosenFile.empty()) << refused;
    }
    EXPECT_EQ(ui.notices.size(), 2u);

    // Return in the path field chooses the picture as a pick in the lists would: it fills the
    // recent list and closes the browser.
    browser.pathField()->setText(dir.filePath("pics/b.BMP"));
    QTest::keyClick(browser.pathField(), Qt::Key_Return);
    EXPECT_EQ(browser.chosenFile, dir.filePath("pics/b.BMP").toStdString());
    EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), browser.chosenFile);
    EXPECT_FALSE(IsWindowOpen("frmFileDir"));
}
