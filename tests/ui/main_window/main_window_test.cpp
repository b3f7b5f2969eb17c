#include "io/picture/picture_file.h"
#include "ui/main_window/main_window.h"
#include "core/main_window/tool_buttons.h"
#include "ui/base/picture_box.h"
#include "core/program/app_state.h"
#include "core/base/ini_profile.h"
#include "core/base/settings_store.h"
#include "ui/base/window_registry.h"
#include "ui/base/tool_window.h"
#include "ui/base/window_factory.h"
#include "ui/main_window/main_window_sandbox.h"
#include "ui/targets/target_layer.h"
#include "core/program/shared_procedures.h"
#include "support/damaged_pictures.h"
#include "support/held_results.h"
#include "io/program/program_services.h"

#include <QAction>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace tintara;

namespace {

QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    return img;
}

// A main window with its own settings, temporary folder and profile.
struct MainWindowTest : ::testing::Test, tintara::testing::MainWindowSandbox {
    std::unique_ptr<MainWindow> w;
    std::string browserAnswer;
    int browserCalls = 0;

    void SetUp() override
    {
        w = std::make_unique<MainWindow>();
        w->hooks.pictureBrowser = [this](int, bool) {
            ++browserCalls;
            return BrowserAnswer{browserAnswer, 0, 0};
        };
        w->hooks.endProgram = [] {};
        w->formLoad();
        w->show();
    }
    void TearDown() override { w.reset(); }
    QString picture(const char* name, int width, int height)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WritePictureFile(gradient(width, height), path, PictureFormat::Bmp));
        return path;
    }
    std::vector<std::string> recentMenu() const
    {
        std::vector<std::string> out;
        for (const char* key : {"keyFile1", "keyFile2", "keyFile3"})
            if (QAction* a = w->menuItem(key))
                out.push_back(std::string(key) + "=" + a->text().toStdString());
        return out;
    }
};

} // namespace

TEST_F(MainWindowTest, StartsWithEverythingDisabledAndNoPicture)
{
    for (int i = 0; i < kToolButtons; ++i)
        EXPECT_FALSE(w->toolButton(i)->isEnabled()) << i;
    EXPECT_FALSE(w->toolButton(7)->isVisibleTo(w.get()));
    EXPECT_EQ(w->toolButton(14)->toolTip(), QString("Auto detect objects"));
    EXPECT_FALSE(w->pictureBox()->isVisibleTo(w.get()));
    EXPECT_EQ(w->sizeLabel(), QString("Size picture: 0x0 [pix]"));
    EXPECT_FALSE(w->menuItem("keySavePic")->isEnabled());
    EXPECT_TRUE(w->statusPanel(2).startsWith("V1."));
    EXPECT_EQ(w->menuItem("keyWorkOpen")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(w->menuItem("keyLoadHelpWWW")->text(), QString("&About Tintara"));
}

TEST_F(MainWindowTest, OpeningAPictureEnablesTheToolsAndShowsItAtTheStoredZoom)
{
    store.setDia("cdZoomSetting", "6"); // 50 %
    browserAnswer = picture("a.bmp", 300, 200).toStdString();
    ASSERT_TRUE(w->OpenPicture(1, true, ""));
    EXPECT_EQ(browserCalls, 1);
    EXPECT_EQ(w->workingFile, browserAnswer);
    EXPECT_EQ(w->displayedPicture().size(), QSize(150, 100));
    EXPECT_EQ(w->originalPicture().size(), QSize(300, 200));
    EXPECT_EQ(w->zoomFactor, -50);
    EXPECT_EQ(w->sizeLabel(), QString("Size picture: 300x200 [pix], Zoom: 50 [%]"));
    EXPECT_EQ(w->statusPanel(1).toStdString(), browserAnswer);
    for (int i = 0; i < kToolButtons; ++i)
        EXPECT_EQ(w->toolButton(i)->isEnabled(), i != 1 && i != 3) << i;
    EXPECT_EQ(w->toolMode(), 2);
    EXPECT_TRUE(w->toolButton(2)->isChecked());
    EXPECT_TRUE(w->menuItem("keySavePic")->isEnabled());
    EXPECT_TRUE(w->pictureBox()->isVisible());
}

TEST_F(MainWindowTest, EveryZoomLevelShowsItsShare)
{
    ASSERT_TRUE(w->OpenPicture(1, true, picture("z.bmp", 400, 240).toStdString()));
    const int percent[] = {200, 175, 150, 125, 100, 75, 50, 25};
    for (int level = 0; level < 8; ++level) {
        appState().ZoomLevel = level;
        w->ZoomTo(percent[level] - 100, true);
        EXPECT_EQ(w->displayedPicture().size(), QSize(4 * percent[level], 240 * percent[level] / 100)) << level;
        EXPECT_TRUE(w->sizeLabel().endsWith(QString("Zoom: %1 [%]").arg(percent[level])));
        // At 100 % the picture is shown as loaded, not as a scaled copy of itself.
        EXPECT_EQ(w->displayedPicture().constBits() == w->originalPicture().constBits(), percent[level] == 100) << level;
    }
}

TEST_F(MainWindowTest, ScrollBarsAndArrowKeysFollowThePictureSize)
{
    w->resize(700, 500);
    ASSERT_TRUE(w->OpenPicture(1, true, picture("big.bmp", 1000, 300).toStdString()));
    w->LayOutPicture();
    EXPECT_TRUE(w->hScroll()->isVisible());
    EXPECT_FALSE(w->vScroll()->isVisible());
    EXPECT_EQ(w->hScroll()->maximum(), 1000 - w->pictureFrame()->width());
    w->scrollKey(Qt::Key_Right);
    EXPECT_EQ(w->hScroll()->value(), 10);
    EXPECT_EQ(w->pictureBox()->x(), -10);
    w->hScroll()->setValue(5);
    QTest::keyClick(w->pictureBox(), Qt::Key_Left);
    EXPECT_EQ(w->hScroll()->value(), 0);
    w->hScroll()->setValue(w->hScroll()->maximum() - 3);
    w->scrollKey(Qt::Key_Right);
    EXPECT_EQ(w->hScroll()->value(), w->hScroll()->maximum());

    ASSERT_TRUE(w->OpenPicture(1, true, picture("small.bmp", 50, 40).toStdString()));
    EXPECT_FALSE(w->hScroll()->isVisible());
    EXPECT_FALSE(w->vScroll()->isVisible());
    w->scrollKey(Qt::Key_Down);
    EXPECT_EQ(w->pictureBox()->y(), 0);
}

TEST_F(MainWindowTest, ADamagedPictureIsRefusedAndTheOpenOneStays)
{
    const std::string good = picture("good.bmp", 120, 80).toStdString();
    ASSERT_TRUE(w->OpenPicture(1, true, good));
    QFile bad(dir.filePath("bad.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    browserAnswer = dir.filePath("bad.jpg").toStdString();
    EXPECT_FALSE(w->OpenPicture(1, true, ""));
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("LoadProcess"), std::string::npos);
    EXPECT_NE(ui.errors[0].find("bad.jpg"), std::string::npos);
    EXPECT_TRUE(w->isVisible()); // the program goes on
    EXPECT_EQ(w->workingFile, good);
    EXPECT_EQ(w->originalPicture().size(), QSize(120, 80));
    EXPECT_TRUE(w->toolButton(2)->isEnabled());
}

TEST_F(MainWindowTest, APictureCutShortIsRefusedAndLeavesPictureTargetsAndRecentList)
{
    const std::string good = picture("good.bmp", 120, 80).toStdString();
    ASSERT_TRUE(w->OpenPicture(1, true, good));
    auto* layer = w->pictureBox()->findChild<TargetLayer*>();
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(80, 50));
    ASSERT_EQ(appState().LiveTargets, 2);
    const std::vector<ColorValue> colours = appState().TargetColors;
    const QImage shown = w->originalPicture();
    // The user agrees to replace the picture with targets; the damaged file still loses nothing.
    ui.defaultAnswer = true;

    for (const tintara::testing::CutPicture& p : tintara::testing::cutPictures()) {
        const std::string cut = dir.filePath(p.name).toStdString();
        QFile file(QString::fromStdString(cut));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(p.cut);
        file.close();
        store.setDia("cdOpenAsFile1Setting", good);
        store.setDia("cdOpenAsFile2Setting", cut);
        store.setDia("cdOpenAsFile3Setting", "");
        const std::array<std::string, 3> recent = RecentFiles(settings());

        // Through the browser, which puts its choice at the head of the list as it closes...
        w->hooks.pictureBrowser = [&](int, bool) {
            AddRecentFile(settings(), cut);
            return BrowserAnswer{cut, 0, 0};
        };
        ui.errors.clear();
        EXPECT_FALSE(w->OpenPicture(1, true, ""));
        EXPECT_EQ(RecentFiles(settings()), recent) << p.name;
        // ...and as a recent picture from the menu.
        w->menuClick("keyFile2");
        ASSERT_EQ(ui.errors.size(), 2u) << p.name;
        for (const std::string& error : ui.errors) {
            EXPECT_NE(error.find(p.name), std::string::npos) << error;
            EXPECT_NE(error.find("damaged or incomplete"), std::string::npos) << error;
        }
        EXPECT_EQ(RecentFiles(settings()), recent) << p.name;
        EXPECT_EQ(w->workingFile, good);
        EXPECT_EQ(w->originalPicture(), shown) << p.name;
        EXPECT_EQ(appState().LiveTargets, 2) << p.name;
        EXPECT_EQ(appState().TargetColors, colours) << p.name;
    }
}

TEST_F(MainWindowTest, CancelledBrowserLeavesEverythingAndUnchecksLoadButton)
{
    ASSERT_TRUE(w->OpenPicture(1, true, picture("keep.bmp", 60, 60).toStdString()));
    browserAnswer.clear();
    w->onCommandClicked(7);
    EXPECT_EQ(browserCalls, 1);
    EXPECT_FALSE(w->toolButton(7)->isChecked());
    EXPECT_EQ(w->originalPicture().size(), QSize(60, 60));
    EXPECT_FALSE(w->toolStrip().busy());
}

TEST_F(MainWindowTest, ToolButtonsCheckOneModeAtATime)
{
    ASSERT_TRUE(w->OpenPicture(1, true, picture("t.bmp", 80, 60).toStdString()));
    w->toolButton(15)->click();
    EXPECT_EQ(w->toolMode(), 15);
    EXPECT_TRUE(w->toolButton(15)->isChecked());
    EXPECT_FALSE(w->toolButton(2)->isChecked());
    w->toolButton(0)->click();
    EXPECT_EQ(w->toolMode(), 0);
    // A button whose window opens returns to the insert mode.
    w->toolButton(9)->click();
    EXPECT_EQ(w->toolMode(), 2);
    EXPECT_TRUE(w->toolButton(2)->isChecked());
    EXPECT_FALSE(w->toolButton(9)->isChecked());
    // Enter on a button acts as a click.
    QTest::keyClick(w->toolButton(15), Qt::Key_Return);
    EXPECT_EQ(w->toolMode(), 15);
    // Clearing all targets with none present asks nothing and rests in mode 2.
    w->toolButton(12)->click();
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(w->toolMode(), 2);
    EXPECT_FALSE(w->toolButton(12)->isChecked());
}

TEST_F(MainWindowTest, AToolButtonTogglesItsOpenWindow)
{
    RegisterWindowMaker("frmDiametr", [] { return new ToolWindow("frmDiametr", "Diameter"); });
    ASSERT_TRUE(w->OpenPicture(1, true, picture("d.bmp", 80, 60).toStdString()));
    w->toolButton(9)->click();
    QWidget* diameter = FindWindowByKey("frmDiametr");
    ASSERT_NE(diameter, nullptr);
    EXPECT_TRUE(diameter->isVisible());
    EXPECT_FALSE(diameter->isMinimized());
    w->toolButton(9)->click();
    EXPECT_TRUE(diameter->isMinimized());
    w->toolButton(9)->click();
    EXPECT_FALSE(diameter->isMinimized());
    RegisterWindowMaker("frmDiametr", nullptr);
    diameter->close();
}

TEST_F(MainWindowTest, RecentPicturesInTheMenu)
{
    const std::string a = picture("one.bmp", 20, 20).toStdString();
    QDir().mkpath(dir.filePath("other"));
    const std::string b = dir.filePath("other/ONE.bmp").toStdString();
    ASSERT_TRUE(WritePictureFile(gradient(30, 30), QString::fromStdString(b), PictureFormat::Bmp));
    const std::string c = picture("two.bmp", 10, 10).toStdString();
    store.setDia("cdOpenAsFile1Setting", a);
    store.setDia("cdOpenAsFile2Setting", b);
    store.setDia("cdOpenAsFile3Setting", c);
    w->BuildMenu();
    EXPECT_EQ(recentMenu(), (std::vector<std::string>{"keyFile1=1) .../one.bmp", "keyFile3=3) .../two.bmp"}));

    // Opening entry 3 asks nothing, makes it the newest and rebuilds the menu.
    w->menuClick("keyFile3");
    EXPECT_EQ(browserCalls, 0);
    EXPECT_EQ(w->workingFile, c);
    EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), c);
    EXPECT_EQ(store.dia("cdOpenAsFile2Setting"), a);
    EXPECT_EQ(store.dia("cdOpenAsFile3Setting"), b);
    EXPECT_EQ(recentMenu(), (std::vector<std::string>{"keyFile1=1) .../two.bmp", "keyFile2=2) .../one.bmp"}));
    EXPECT_TRUE(w->menuItem("keySavePic")->isEnabled());
}

TEST_F(MainWindowTest, ClosingDeletesWorkingFilesAndRemembersTheWindow)
{
    for (const char* name : {"HSL_RGB.htm", "tmp.bmp"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    store.setDia("cdZoomSetting", "7");
    w->setGeometry(40, 50, 720, 560);
    w->close();
    EXPECT_FALSE(QFile::exists(dir.filePath("HSL_RGB.htm")));
    EXPECT_FALSE(QFile::exists(dir.filePath("tmp.bmp")));
    EXPECT_EQ(store.dia("cdZoomSetting"), "4");
    EXPECT_EQ(store.dia("cdWindStateSetting"), "0");
    const std::string ini = appState().paths.IniPath;
    EXPECT_EQ(GetPrivateProfileString("POSICION", "FORM_Width", "", 255, ini), std::to_string(720 * 15));
    EXPECT_EQ(GetPrivateProfileString("POSICION", "FORM_Left", "", 255, ini), std::to_string(w->x() * 15));
    EXPECT_FALSE(w->trayIconShown());
}

TEST_F(MainWindowTest, ClosingMaximisedWritesNoPosition)
{
    w->showMaximized();
    w->close();
    EXPECT_EQ(store.dia("cdWindStateSetting"), "2");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(appState().paths.IniPath)));
}

TEST_F(MainWindowTest, MenuExitLeavesSettingsAndWorkingFiles)
{
    QFile f(dir.filePath("tmp.bmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    bool ended = false;
    w->hooks.endProgram = [&] { ended = true; };
    store.setDia("cdZoomSetting", "6");
    w->menuClick("keyExit");
    w->close();
    EXPECT_TRUE(ended);
    EXPECT_EQ(store.dia("cdZoomSetting"), "6");
    EXPECT_EQ(store.dia("cdWindStateSetting"), "");
    EXPECT_TRUE(QFile::exists(dir.filePath("tmp.bmp")));
}

TEST_F(MainWindowTest, StoredPositionIsAppliedAtLoad)
{
    const std::string ini = appState().paths.IniPath;
    WritePrivateProfileString("POSICION", "FORM_Width", "9000", ini);
    WritePrivateProfileString("POSICION", "FORM_Height", "6000", ini);
    WritePrivateProfileString("POSICION", "FORM_Left", "1500", ini);
    MainWindow again;
    again.hooks.endProgram = [] {};
    again.formLoad();
    EXPECT_EQ(again.width(), 600);
    EXPECT_EQ(again.height(), 400);
    EXPECT_EQ(again.x(), 100);
}

TEST_F(MainWindowTest, AStoredSizeOrPositionBeyondTheScreenIsFittedToIt)
{
    const std::string ini = appState().paths.IniPath;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* left;
        const char* top;
        const char* width;
        const char* height;
    } cases[] = {
        {"0", "0", "999999999", "999999999"},
        {"999999999", "999999999", "9000", "6000"},
        {"-999999999", "-45000", "9000", "6000"},
        {"1e300", "-1e300", "1e300", "nan"},
    };
    for (const auto& c : cases) {
        WritePrivateProfileString("POSICION", "FORM_Left", c.left, ini);
        WritePrivateProfileString("POSICION", "FORM_Top", c.top, ini);
        WritePrivateProfileString("POSICION", "FORM_Width", c.width, ini);
        WritePrivateProfileString("POSICION", "FORM_Height", c.height, ini);
        MainWindow again;
        again.hooks.endProgram = [] {};
        again.formLoad();
        EXPECT_TRUE(available.contains(again.geometry())) << c.left << " " << c.width;
        EXPECT_LE(again.width(), available.width());
        EXPECT_GE(again.width(), 100);
    }
}

TEST_F(MainWindowTest, AutoDetectWorkingPictureIsScaledIntoRange)
{
    ASSERT_TRUE(w->OpenPicture(1, true, picture("wide.bmp", 1000, 500).toStdString()));
    AutoDetectRequest seen;
    w->hooks.makeAutoDetect = [&](const AutoDetectRequest& r) {
        seen = r;
        return new ToolWindow("frmAutoDetect", "Autodetect");
    };
    w->OpenAutoDetect();
    EXPECT_EQ(seen.areaKind, 1);
    EXPECT_EQ(seen.pictureWidth, 500);
    EXPECT_EQ(seen.pictureHeight, 250);
    EXPECT_EQ(seen.windowKey, "frmAuto_0");
    EXPECT_EQ(ReadPictureFile(QString::fromStdString(seen.sourceFile)).image.size(), QSize(500, 250));
    for (int i = 1; i < 5; ++i)
        w->OpenAutoDetect();
    EXPECT_EQ(seen.windowKey, "frmAuto_4");
    w->OpenAutoDetect();
    ASSERT_FALSE(ui.notices.empty());
    EXPECT_EQ(ui.lastNotice().prompt, "Sorry, I Am Don't Open Next Window!");
    EXPECT_EQ(w->toolMode(), 2);
    for (auto& place : w->detectionWindows)
        if (place)
            place->close();
}

TEST_F(MainWindowTest, ToolWindowsFollowTheProgramsActivation)
{
    auto* zoom = new ToolWindow("frmZoom", "Zoom");
    zoom->load();
    QApplication::setActiveWindow(w.get());
    for (int i = 0; i < 5; ++i)
        w->timerTick();
    EXPECT_TRUE(zoom->isVisible());
    zoom->hide();
    for (int i = 0; i < 4; ++i)
        w->timerTick();
    EXPECT_FALSE(zoom->isVisible()); // only every fifth tick looks
    w->timerTick();
    EXPECT_TRUE(zoom->isVisible());
    zoom->close();
}

// A question or notice of the program is not another application: the tool windows stay as they
// are under it. Hidden and shown again they would come back above the box, and above a window
// opened when it was answered.
TEST_F(MainWindowTest, ToolWindowsStayUnderTheProgramsOwnBoxes)
{
    auto* zoom = new ToolWindow("frmZoom", "Zoom");
    zoom->load();
    QDialog box;
    box.setWindowTitle("Information");
    box.setModal(true);
    box.show();
    QApplication::setActiveWindow(&box);
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    for (int i = 0; i < 10; ++i)
        w->timerTick();
    EXPECT_TRUE(zoom->isVisible());
    box.close();
    zoom->close();
}

// Esc is the way out, but with targets or results on the picture it asks first: No keeps
// everything, Yes closes. With nothing to lose it closes at once.
TEST_F(MainWindowTest, EscAsksBeforeThrowingAwayTargetsOrResults)
{
    ASSERT_TRUE(w->OpenPicture(1, true, picture("esc.bmp", 120, 80).toStdString()));
    auto* layer = w->pictureBox()->findChild<TargetLayer*>();
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_EQ(appState().LiveTargets, 1);

    for (QWidget* pressedOn : {static_cast<QWidget*>(w->pictureBox()), static_cast<QWidget*>(w->toolButton(2))}) {
        ui.answers = {false};
        QTest::keyClick(pressedOn, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(appState().LiveTargets, 1);
    }
    ASSERT_EQ(ui.questions.size(), 2u);
    EXPECT_EQ(ui.questions[0].title, "Information");

    // Results alone count as work too.
    w->clearAllTargets();
    ASSERT_EQ(appState().LiveTargets, 0);
    ASSERT_TRUE(tintara::testing::HoldResults());
    ui.answers = {true};
    QTest::keyClick(w->toolButton(2), Qt::Key_Escape);
    EXPECT_EQ(ui.questions.size(), 3u);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, EscWithNothingToLoseClosesAtOnce)
{
    ASSERT_TRUE(w->OpenPicture(1, true, picture("quiet.bmp", 60, 40).toStdString()));
    QTest::keyClick(w->pictureBox(), Qt::Key_Escape);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_FALSE(w->isVisible());
}

// The Random tool is the main window's own: it lays its grid with no other window open, at once
// while there are no targets, and over targets only after the question is answered yes.
TEST_F(MainWindowTest, RandomToolLaysItsGridOnItsOwn)
{
    ASSERT_TRUE(w->OpenPicture(1, true, picture("quiet.bmp", 60, 40).toStdString()));
    store.setDia("cdRandomSetting", "100");
    w->toolButton(11)->click();
    EXPECT_TRUE(ui.questions.empty());
    const int laid = appState().LiveTargets;
    EXPECT_GT(laid, 0);
    EXPECT_EQ(appState().TargetColors.size(), static_cast<size_t>(laid));

    const std::vector<ColorValue> colours = appState().TargetColors;
    ui.answers = {false};
    w->toolButton(11)->click();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(appState().LiveTargets, laid);
    EXPECT_EQ(appState().TargetColors, colours);

    ui.answers = {true};
    w->toolButton(11)->click();
    EXPECT_EQ(ui.questions.size(), 2u);
    EXPECT_GT(appState().LiveTargets, 0);
    EXPECT_EQ(w->toolMode(), 2);
}

// The size label is read whole, beside the scroll bar where there is room, and the two random
// tools are told apart by their tips.
TEST_F(MainWindowTest, SizeLabelIsNeverCutAndTheRandomToolsHaveTheirOwnTips)
{
    auto* label = w->findChild<QLabel*>("lblSize");
    ASSERT_NE(label, nullptr);
    for (const QSize size : {QSize(60, 40), QSize(1000, 300), QSize(1600, 1200)}) {
        ASSERT_TRUE(w->OpenPicture(1, true,
                                   picture("s.bmp", size.width(), size.height()).toStdString()));
        const QRect shown = label->geometry();
        EXPECT_GE(shown.left(), 0) << size.width();
        EXPECT_LE(shown.right(), w->width() - 1) << size.width();
        EXPECT_TRUE(w->sizeLabel().endsWith("[%]"));
        EXPECT_GE(shown.width(), label->fontMetrics().horizontalAdvance(label->text())) << size.width();
    }
    EXPECT_NE(w->toolButton(8)->toolTip(), w->toolButton(11)->toolTip());
}

// A picture named on the command line, dropped onto the window or chosen in the standard open
// dialog (menu "Open file", Ctrl+O) opens as a choice in the browser does: shown, at the head
// of the recent pictures, the browser never asked.
TEST_F(MainWindowTest, PicturesOpenFromTheCommandLineADropAndTheOpenDialog)
{
    const QString first = picture("first.bmp", 90, 60);
    ASSERT_TRUE(w->openStartupArguments({"tintara", "--verbose", first}));
    EXPECT_TRUE(w->pictureLoaded());
    EXPECT_EQ(w->originalPicture().size(), QSize(90, 60));
    EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), first.toStdString());

    const QString dropped = picture("dropped.bmp", 70, 50);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &drop);
    EXPECT_EQ(w->originalPicture().size(), QSize(70, 50));
    EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), dropped.toStdString());

    const QString chosen = picture("chosen.bmp", 40, 30);
    ui.openAnswers.push_back({true, chosen.toStdString(), 1});
    w->menuItem("keyWorkOpen")->trigger();
    QCoreApplication::processEvents(); // the menu's work runs after the click
    ASSERT_EQ(ui.openRequests.size(), 1u);
    EXPECT_NE(ui.openRequests[0].filter.find("*.jpg"), std::string::npos);
    EXPECT_EQ(w->originalPicture().size(), QSize(40, 30));
    EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), chosen.toStdString());
    EXPECT_EQ(store.dia("cdOpenAsDirPicSetting"), dir.path().toStdString());
    EXPECT_EQ(browserCalls, 0);

    // A name that is no file is refused with a word; the picture on view stays.
    EXPECT_FALSE(w->openStartupArguments({"tintara", dir.filePath("gone.jpg")}));
    EXPECT_TRUE(ui.sawNotice("File does not exist. Please select new file"));
    EXPECT_EQ(w->originalPicture().size(), QSize(40, 30));
    // Without a picture argument nothing happens.
    EXPECT_FALSE(w->openStartupArguments({"tintara"}));
}

// The open dialog starts in the folder of the picture on view, however that was opened.
TEST_F(MainWindowTest, TheOpenDialogStartsInThePictureFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("slides"));
    store.setDia("cdOpenAsDirPicSetting", dir.path().toStdString());
    const QString inSlides = picture("slides/cut 3.bmp", 50, 40);
    ASSERT_TRUE(w->openStartupArguments({"tintara", inSlides}));
    w->openWithFileDialog(); // cancelled
    ASSERT_EQ(ui.openRequests.size(), 1u);
    EXPECT_EQ(ui.openRequests[0].initialPath, dir.filePath("slides").toStdString());
}

// Every way of closing the program or replacing its picture asks before targets or results are
// lost, and No loses nothing; with nothing to lose none of them asks.
TEST_F(MainWindowTest, EveryWayOfClosingOrReplacingAsksBeforeLosingWork)
{
    const QString kept = picture("kept.bmp", 120, 80);
    const QString other = picture("other.bmp", 70, 50);
    bool ended = false;
    w->hooks.endProgram = [&] { ended = true; };
    auto* layer = w->pictureBox()->findChild<TargetLayer*>();
    ASSERT_NE(layer, nullptr);
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(other)});

    struct Way {
        const char* what;
        bool closes;
        std::function<void()> run;
    };
    const Way ways[] = {
        {"the title bar's close", true, [&] { w->close(); }},
        {"Picture > Exit", true, [&] { w->menuClick("keyExit"); }},
        {"Esc", true, [&] { QTest::keyClick(w->pictureBox(), Qt::Key_Escape); }},
        {"Ctrl+O", false, [&] {
             ui.openAnswers.push_back({true, other.toStdString(), 1});
             w->openWithFileDialog();
         }},
        {"a dropped file", false, [&] {
             QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(w.get(), &enter);
             QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(w.get(), &drop);
         }},
        {"a recent picture", false, [&] {
             store.setDia("cdOpenAsFile1Setting", other.toStdString());
             w->menuClick("keyFile1");
         }},
        {"the Load picture button", false, [&] {
             browserAnswer = other.toStdString();
             w->toolButton(7)->click();
         }},
    };
    enum Work { kTarget, kResults, kNothing };
    for (const Work work : {kTarget, kResults, kNothing}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.what) + (work == kTarget ? " with a target" : work == kResults ? " with results" : " with nothing"));
            programSession().clearResults();
            ASSERT_TRUE(w->OpenPicture(1, true, kept.toStdString()));
            if (work == kTarget)
                QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(30, 30));
            if (work == kResults)
                ASSERT_TRUE(tintara::testing::HoldResults());
            ui.questions.clear();
            ui.answers = {false};
            ended = false;
            way.run();
            if (work == kNothing) {
                EXPECT_TRUE(ui.questions.empty());
                if (way.closes) {
                    EXPECT_TRUE(ended || !w->isVisible());
                    // The same window serves the next way.
                    w = std::make_unique<MainWindow>();
                    w->hooks.pictureBrowser = [this](int, bool) { return BrowserAnswer{browserAnswer, 0, 0}; };
                    w->hooks.endProgram = [&] { ended = true; };
                    w->formLoad();
                    w->show();
                    layer = w->pictureBox()->findChild<TargetLayer*>();
                } else {
                    EXPECT_EQ(w->originalPicture().size(), QSize(70, 50));
                }
                continue;
            }
            ASSERT_EQ(ui.questions.size(), 1u);
            EXPECT_EQ(ui.questions[0].title, "Information");
            EXPECT_EQ(ui.questions[0].prompt, way.closes ? kCloseWithWorkQuestion : kReplaceWithWorkQuestion);
            EXPECT_EQ(ui.questions[0].kind, way.closes ? tintara::testing::AskedQuestion::YesNo : tintara::testing::AskedQuestion::OkCancel);
            EXPECT_TRUE(ui.questions[0].enterMeansNo); // Enter keeps the work
            EXPECT_FALSE(ended);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->originalPicture().size(), QSize(120, 80));
            EXPECT_EQ(appState().LiveTargets, work == kTarget ? 1 : 0);
            if (!way.closes) {
                // Yes replaces the picture.
                ui.answers = {true};
                way.run();
                EXPECT_EQ(w->originalPicture().size(), QSize(70, 50));
                EXPECT_EQ(appState().LiveTargets, 0);
            }
        }
    }
}

// The pointer's X, Y and target number read on one picture are gone when another opens.
TEST_F(MainWindowTest, AnotherPictureClearsThePointersPlaceAndTarget)
{
    ASSERT_TRUE(w->OpenPicture(1, true, picture("first.bmp", 200, 150).toStdString()));
    auto* layer = w->pictureBox()->findChild<TargetLayer*>();
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(40, 30));
    QTest::mouseMove(layer, QPoint(41, 31));
    const QStringList boxes = {"Text1", "Text2", "Text3"};
    for (const QString& name : boxes) {
        auto* box = w->findChild<QLineEdit*>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->text().isEmpty()) << name.toStdString();
    }
    ui.answers = {true};
    ASSERT_TRUE(w->OpenPicture(1, true, picture("second.bmp", 120, 90).toStdString()));
    for (const QString& name : boxes)
        EXPECT_EQ(w->findChild<QLineEdit*>(name)->text(), QString()) << name.toStdString();
}
