// The target tool windows inside the program: loaded by the main window's tool buttons, working
// on the main window's picture and its tool buttons.
#include "ui/colour/colour_windows.h"
#include "support/colour_window_lookup.h"
#include "ui/colour/sort_methods_window.h"
#include "ui/colour/colour_map_window.h"
#include "apps/tintara/target_windows_install.h"
#include "io/picture/picture_file.h"
#include "core/main_window/picture_layout.h"
#include "ui/main_window/main_window.h"
#include "core/main_window/zoom.h"
#include "ui/main_window/zoom_window.h"
#include "ui/base/picture_box.h"
#include "ui/targets/target_layer.h"
#include "core/program/app_state.h"
#include "core/base/settings_store.h"
#include "ui/base/window_registry.h"
#include "ui/base/twips.h"
#include "ui/base/window_factory.h"
#include "ui/main_window/main_window_sandbox.h"
#include "io/program/program_services.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tintara;

namespace {

struct TargetWindows : ::testing::Test, tintara::testing::MainWindowSandbox {
    std::unique_ptr<MainWindow> w;

    void SetUp() override
    {
        appState().paths.ProgramPath = dir.path().toStdString();
        appState().ZoomLevel = 4;
        w = std::make_unique<MainWindow>();
        InstallTargetWindows(*w);
        w->hooks.endProgram = [] {};
        w->formLoad();
        w->show();
        QImage picture(240, 120, QImage::Format_RGB32);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 240; ++x)
                picture.setPixel(x, y, x < 120 ? qRgb(180, 40, 40) : qRgb(40, 40, 180));
        const QString path = dir.filePath("p.bmp");
        ASSERT_TRUE(WritePictureFile(picture, path, PictureFormat::Bmp));
        ASSERT_TRUE(w->OpenPicture(1, true, path.toStdString()));
    }
    void TearDown() override
    {
        for (const char* key : {"frmZoom", "objPnt", "objColor", "frmDiametr", "frmRandom"})
            delete FindWindowByKey(key);
        w.reset();
        for (const char* key : {"objColor", "objPnt", "frmDiametr", "frmRandom", "frmZoom"})
            RegisterWindowMaker(key, nullptr);
    }
    TargetLayer* layer() const { return w->pictureBox()->findChild<TargetLayer*>(); }
};

} // namespace

TEST_F(TargetWindows, ButtonsOpenTheWindowsAndTargetsReachThem)
{
    w->toolButton(4)->click(); // Sort methods and Targets colour
    SortMethodsWindow* colour = sortMethodsWindow();
    ColourMapWindow* map = colourMapWindow();
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(colour->diameterValueLabel->text(), "12");
    EXPECT_EQ(w->toolMode(), 2);

    ASSERT_NE(layer(), nullptr);
    QTest::mouseClick(layer(), Qt::LeftButton, {}, {60, 60});
    QTest::mouseClick(layer(), Qt::LeftButton, {}, {180, 60});
    EXPECT_EQ(appState().LiveTargets, 2);
    EXPECT_TRUE(w->toolButton(1)->isEnabled());
    EXPECT_TRUE(map->mapPicture->numberShown[2]);
    EXPECT_EQ(map->mapPicture->image().pixel(16 + 5, 5), qRgb(40, 40, 180));

    // Choosing a method enables Calculate; the unsorted view disables it again.
    colour->methodTabs->setCurrentIndex(colour->tabOfMethod(3));
    EXPECT_TRUE(w->toolButton(10)->isEnabled());
    map->unsortButton->click();
    EXPECT_FALSE(w->toolButton(10)->isEnabled());

    // The random pattern replaces the targets after the question.
    store.setDia("cdRandomSetting", "100");
    ui.answers = {true};
    w->toolButton(11)->click();
    EXPECT_EQ(appState().LiveTargets, 98);
    EXPECT_EQ(appState().TargetColors.size(), 98u);
    EXPECT_EQ(w->toolMode(), 2);

    // Minimising the colour map puts the main window back into insert-and-move mode.
    w->toolButton(3)->click();
    map->minimiseButton()->click();
    EXPECT_EQ(w->toolMode(), 2);
}

TEST_F(TargetWindows, FirstPictureMakesRoomForTheSortMethodsWindow)
{
    // The picture of SetUp was the first: the Sort methods window was loaded by it.
    const QWidget* sort = FindWindowByKey("objColor");
    ASSERT_NE(sort, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int tx = TwipsPerPixelX();
    const int left = CentredLeftTwips(screen.width() * tx, sort->frameGeometry().width() * tx,
                                      w->frameGeometry().width() * tx) / tx;
    EXPECT_EQ(w->x(), std::max(left, screen.left()));
}

TEST_F(TargetWindows, ZoomWindowStepsAndStopsAtTheEnds)
{
    w->toolButton(4)->click();
    w->toolButton(13)->click();
    auto* zoom = qobject_cast<ZoomWindow*>(FindWindowByKey("frmZoom"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->zoomList->currentText(), "100");
    EXPECT_EQ(zoom->zoomList->count(), 12);

    zoom->zoomInButton->click();
    EXPECT_EQ(appState().ZoomLevel, 3);
    EXPECT_EQ(w->displayedPicture().width(), 300);
    EXPECT_EQ(store.dia("cdZoomSetting"), "3");
    EXPECT_EQ(sortMethodsWindow()->model().zoomLabel(0), "125");

    for (int i = 0; i < 3; ++i)
        zoom->zoomInButton->click();
    EXPECT_EQ(appState().ZoomLevel, 0);
    EXPECT_TRUE(zoom->zoomInButton->isEnabled());
    for (int i = 0; i < 3; ++i)
        zoom->zoomInButton->click();
    EXPECT_EQ(zoom->zoomList->currentText(), "800");
    EXPECT_FALSE(zoom->zoomInButton->isEnabled());
    EXPECT_EQ(w->displayedPicture().width(), 1920);
    zoom->zoomList->setCurrentText("25");
    zoom->onZoomChosen();
    EXPECT_EQ(w->displayedPicture().width(), 60);
    // The view shows this small picture whole at more than 25 %: nothing is smaller than 25 %.
    const int fit = w->fitZoomPercent();
    ASSERT_GT(fit, 200);
    ASSERT_LT(fit, 800);
    EXPECT_FALSE(zoom->zoomOutButton->isEnabled());

    // Fit, then a step in or out goes to the level next to what Fit shows, never back to 25 %.
    auto atFit = [&] {
        zoom->zoomList->setCurrentText("Fit");
        zoom->onZoomChosen();
        ASSERT_EQ(appState().ZoomLevel, kFitZoomLevel);
        EXPECT_EQ(w->displayedPicture().width(), ZoomedSide(240, fit - 100));
        EXPECT_TRUE(w->sizeLabel().endsWith(QString("Zoom: %1 [%]").arg(fit)));
        EXPECT_TRUE(zoom->zoomInButton->isEnabled());
        EXPECT_TRUE(zoom->zoomOutButton->isEnabled());
    };
    atFit();
    zoom->zoomInButton->click();
    const int in = std::stoi(ZoomText(appState().ZoomLevel));
    EXPECT_GT(in, fit);
    EXPECT_LE(in, fit < 300 ? 300 : 400);
    EXPECT_GT(w->displayedPicture().width(), ZoomedSide(240, fit - 100));
    atFit();
    zoom->zoomOutButton->click();
    const int out = std::stoi(ZoomText(appState().ZoomLevel));
    EXPECT_LT(out, fit);
    EXPECT_GE(out, 200);

    // With targets the user is asked; No keeps them where they stand on the picture.
    appState().ZoomLevel = 4;
    zoom->follow("100");
    zoom->onZoomChosen();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, {30, 30});
    ASSERT_EQ(appState().LiveTargets, 1);
    ui.answers = {false};
    zoom->zoomOutButton->click();
    EXPECT_EQ(ui.questions.back().prompt, "Do you want clear all targets on picture?");
    EXPECT_EQ(appState().LiveTargets, 1);
    EXPECT_DOUBLE_EQ(targetEditor().table().slot(1).centreX(), 30);
    // Yes clears them.
    ui.answers = {true};
    zoom->zoomInButton->click();
    EXPECT_EQ(ui.questions.back().prompt, "Do you want clear all targets on picture?");
    EXPECT_EQ(appState().LiveTargets, 0);
}

// The "Sort method and target colours" button shows both windows or hides both, also after one
// of them was minimised on its own; a method tab chosen leaves the Sort methods window in place.
TEST_F(TargetWindows, ThePairButtonShowsOrHidesBothWindows)
{
    SortMethodsWindow* colour = sortMethodsWindow();
    ColourMapWindow* map = colourMapWindow();
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(map, nullptr);
    const auto shown = [](QWidget* window) { return window->isVisible() && !window->isMinimized(); };
    ASSERT_TRUE(shown(colour));
    ASSERT_TRUE(shown(map));
    // Where the user put it, with room below for its readers: a tab chosen does not move it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    w->move(area.left(), area.top() + 470); // its tool buttons out of the way
    colour->move(area.topLeft());
    const QPoint sortPlace = colour->pos();
    for (int tab : {3, 5, 1})
        colour->methodTabs->setCurrentIndex(colour->tabOfMethod(tab));
    EXPECT_EQ(colour->pos(), sortPlace);

    map->minimiseButton()->click(); // the map alone minimised
    ASSERT_TRUE(map->isMinimized());
    for (int press = 1; press <= 4; ++press) {
        SCOPED_TRACE(press);
        w->toolButton(4)->click();
        const bool bothShown = press % 2 == 1;
        EXPECT_EQ(shown(colour), bothShown);
        EXPECT_EQ(shown(map), bothShown);
    }
    EXPECT_EQ(sortMethodsWindow(), colour);
    EXPECT_EQ(colourMapWindow(), map);
}
