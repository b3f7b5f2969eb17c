#include "core/detection/detection_window_settings.h"
#include "core/detection/detection_grid.h"
#include "core/detection/detection_window_rules.h"
#include "io/picture/pixel_buffer_image.h"
#include "io/picture/picture_file.h"
#include "apps/tintara/detection_window_install.h"
#include "ui/detection/detection_canvas.h"
#include "ui/detection/detection_window.h"
#include "ui/detection/grey_picker_window.h"
#include "ui/detection/channel_chooser_window.h"
#include "ui/main_window/main_window.h"
#include "core/program/app_state.h"
#include "core/base/settings_store.h"
#include "core/program/setup_file_rules.h"
#include "ui/dialogs/setup_file_dialog.h"
#include "ui/base/modal_runner.h"
#include "ui/base/free_space.h"
#include "ui/base/tool_window.h"
#include "io/program/program_services.h"

#include "ui/main_window/main_window_sandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

using namespace tintara;

namespace {

// Dark round nuclei on a white ground, and one light blue disk that no dark range takes.
const std::vector<QPoint> kNuclei = {{80, 80}, {200, 120}, {340, 240}, {600, 100}, {840, 300}, {1120, 180}};

QImage nucleiPicture(int scale)
{
    QImage img(640 * scale, 200 * scale, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (const QPoint& c : kNuclei)
        p.drawEllipse(QPointF(c) * scale / 2, 8.0 * scale, 8.0 * scale);
    p.setBrush(QColor(150, 150, 250));
    p.drawEllipse(QPointF(500, 150) * scale / 2, 8.0 * scale, 8.0 * scale);
    return img;
}

struct AutoDetectWindow : ::testing::Test, tintara::testing::MainWindowSandbox {
    std::unique_ptr<MainWindow> main;

    void SetUp() override
    {
        // No method chosen by an earlier test: the setups start in the top folder.
        programSession().chooseMethod(0, programSession().diameter());
        appState().paths.ProgramPath = dir.filePath("program").toStdString();
        main = std::make_unique<MainWindow>();
        main->hooks.endProgram = [] {};
        InstallAutoDetectWindow(*main);
        main->formLoad();
        main->show();
        const QString path = dir.filePath("nuclei.bmp");
        ASSERT_TRUE(WritePictureFile(nucleiPicture(2), path, PictureFormat::Bmp));
        ASSERT_TRUE(main->OpenPicture(1, true, path.toStdString()));
    }
    void TearDown() override
    {
        for (auto& place : main->detectionWindows)
            if (place)
                delete place.data();
        main.reset();
        setModalRunner({});
    }

    DetectionWindow* open()
    {
        main->OpenAutoDetect();
        for (int i = 4; i >= 0; --i)
            if (auto* w = qobject_cast<DetectionWindow*>(main->detectionWindows[static_cast<size_t>(i)].data()))
                return w;
        return nullptr;
    }

    // Dark objects from black to grey 100, radii 4 and 10 at step 3.
    static void setUpDarkRange(DetectionWindow& w, int radiusMax = 10)
    {
        w.setEtalon(0, 0);
        w.setEtalon(1, rgbColor(100, 100, 100));
        w.stepSlider->setValue(3);
        w.radiusBoxes[0]->setText("4");
        w.radiusBoxes[1]->setText(QString::number(radiusMax));
        w.ComputePixelCounts(3, 1);
    }

    static double nearest(const DetectionPoint& p, double scale, QPointF offset = {})
    {
        double best = 1e9;
        for (const QPoint& c : kNuclei)
            best = std::min(best, std::hypot(p.x * scale + offset.x() - c.x(), p.y * scale + offset.y() - c.y()));
        return best;
    }
};

} // namespace

// The tool windows have no task-bar entry: opening a detection window leaves them as they are
// (minimised they would be lost), and the new window opens in their layer, above them.
TEST_F(AutoDetectWindow, OpeningLeavesTheToolWindowsShown)
{
    auto* zoom = new ToolWindow("frmZoom", "Zoom");
    zoom->load();
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_FALSE(zoom->isMinimized());
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Its own state changes leave them alone too.
    w->showMinimized();
    w->showNormal();
    EXPECT_FALSE(zoom->isMinimized());
    w->close();
    zoom->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AutoDetectWindow, OpensWithTheDefaultsWhenNothingIsStored)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Tintara, Autodetect objects");
    EXPECT_EQ(DetectionWindow::loadedCount(), 1);
    EXPECT_EQ(w->areaKind, 1);
    // The picture's own size, and the working size it is examined at.
    EXPECT_EQ(w->statusPanel(1), "Size picture: 1280x400 [pix], examined at 640x200");
    EXPECT_EQ(w->contrastBar->value(), 25);
    EXPECT_EQ(w->contrastAmountLabel->text(), "[100x1]");
    EXPECT_EQ(w->brightnessBar->value(), 100);
    EXPECT_EQ(w->brightnessAmountLabel->text(), "0 [R]");
    EXPECT_EQ(w->stepSlider->value(), 3);
    EXPECT_EQ(w->radiusBoxes[1]->text(), "10");
    EXPECT_EQ(w->radiusBoxes[0]->text(), "4");
    EXPECT_EQ(w->pixelCountLabels[0]->text(), "3");
    EXPECT_EQ(w->pixelCountLabels[1]->text(), "27");
    EXPECT_EQ(w->etalon(0), 16777215);
    EXPECT_EQ(w->etalon(1), 0);
    EXPECT_FALSE(w->rememberBox->isChecked());
    EXPECT_EQ(w->selectedCount(), 1);
    EXPECT_FALSE(w->commandButtons[1]->isEnabled());
    EXPECT_FALSE(w->commandButtons[12]->isEnabled());
    EXPECT_TRUE(w->commandButtons[11]->isEnabled());
    EXPECT_EQ(w->commandButtons[10]->toolTip(), "Clear All Points  ");
    EXPECT_EQ(w->displayBuffer().Width(), 640);
    EXPECT_TRUE(ui.errors.empty());
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(DetectionWindow::loadedCount(), 0);
    EXPECT_FALSE(main->detectionWindows[0]);
}

TEST_F(AutoDetectWindow, FindsTheNucleiAsTheEngineDoesAndTransfersThemScaledBack)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    setUpDarkRange(*w);
    w->onCommandClicked(11);
    const std::vector<DetectionPoint> results = w->Results();
    ASSERT_EQ(results.size(), kNuclei.size());
    EXPECT_EQ(w->canvas->markers().size(), results.size());
    for (const DetectionPoint& p : results)
        EXPECT_LE(nearest(p, 2), 3.0) << p.x << ";" << p.y;
    EXPECT_TRUE(w->commandButtons[12]->isEnabled());
    EXPECT_FALSE(w->commandButtons[1]->isEnabled());

    // The engine on the same prepared picture with the same inputs gives the same centres.
    PixelBuffer display;
    PrepareDetectionPicture(w->sourceBuffer(), w->currentSettings(), display);
    DetectionHost quiet;
    GridGroupDetection engine(display, quiet);
    engine.settings.etalon0 = 0;
    engine.settings.etalon1 = rgbColor(100, 100, 100);
    engine.settings.radius0 = 4;
    engine.settings.radius1 = 10;
    engine.settings.count0 = 3;
    engine.settings.count1 = 27;
    engine.StartDetection();
    EXPECT_EQ(engine.Results(), results);

    ui.answers = {true};
    w->onCommandClicked(12);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].prompt, "Do you want transfer 6 points (238 MAX) on main picture?");
    EXPECT_EQ(ui.questions[0].title, "Information");
    const TargetTable& table = main->targets().table();
    ASSERT_EQ(table.liveCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(table.slot(i + 1).centreX(), 2.0 * results[static_cast<size_t>(i)].x);
        EXPECT_DOUBLE_EQ(table.slot(i + 1).centreY(), 2.0 * results[static_cast<size_t>(i)].y);
    }
    EXPECT_EQ(appState().TargetColors.size(), 6u);
    EXPECT_EQ(main->toolMode(), 2);
    EXPECT_TRUE(main->toolStrip().enabled(1));
    EXPECT_TRUE(main->toolStrip().enabled(3));
}

TEST_F(AutoDetectWindow, SelectedAreaResultsAreShiftedOntoTheMainPicture)
{
    const QPoint corner(100, 40);
    main->setSelectionBuffer(main->displayedPicture().copy(corner.x(), corner.y(), 600, 320), corner.x(), corner.y());
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->areaKind, 2);
    EXPECT_EQ(w->areaLeft, 100);
    EXPECT_EQ(w->statusPanel(1), "Size picture: 600x320 [pix]"); // examined as it is
    setUpDarkRange(*w, 20);
    w->onCommandClicked(11);
    const std::vector<DetectionPoint> results = w->Results();
    ASSERT_FALSE(results.empty());
    ui.answers = {true};
    w->onCommandClicked(12);
    const TargetTable& table = main->targets().table();
    ASSERT_EQ(table.liveCount(), static_cast<int>(results.size()));
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_DOUBLE_EQ(table.slot(static_cast<int>(i) + 1).centreX(), results[i].x + 100.0);
        EXPECT_DOUBLE_EQ(table.slot(static_cast<int>(i) + 1).centreY(), results[i].y + 40.0);
        EXPECT_LE(nearest(results[i], 1, corner), 3.0);
    }
}

TEST_F(AutoDetectWindow, StopDuringTheScanLeavesNoResults)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    setUpDarkRange(*w);
    int checks = 0;
    w->pumpEvents = [&] {
        if (++checks == 50)
            w->onCommandClicked(1);
    };
    w->onCommandClicked(11);
    EXPECT_TRUE(w->Results().empty());
    EXPECT_TRUE(w->canvas->markers().empty());
    EXPECT_FALSE(w->running());
    EXPECT_EQ(w->progressBar->value(), 0);

    // A later run is not stopped by the old request.
    w->pumpEvents = [] {};
    w->onCommandClicked(11);
    EXPECT_EQ(w->Results().size(), kNuclei.size());
}

TEST_F(AutoDetectWindow, ExitDuringARunStopsItAndEscClosesTheWindow)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    setUpDarkRange(*w);
    QPointer<DetectionWindow> alive(w);
    int checks = 0;
    w->pumpEvents = [&] {
        if (++checks == 20)
            w->onExit();
    };
    w->onCommandClicked(11);
    EXPECT_EQ(ui.lastNotice().prompt, "Process stopped!");
    EXPECT_TRUE(w->Results().empty());
    EXPECT_FALSE(alive.isNull());

    checks = 0;
    w->pumpEvents = [&] {
        if (++checks == 20)
            QTest::keyClick(w, Qt::Key_Escape);
    };
    w->onCommandClicked(11);
    EXPECT_TRUE(w->Results().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(DetectionWindow::loadedCount(), 0);
}

TEST_F(AutoDetectWindow, ContrastAndBrightnessLabels)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    const struct {
        int position;
        const char* label;
    } contrast[] = {{0, "[50x1]"}, {24, "[96x1]"}, {26, "[104x1]"}, {50, "[200x1]"}};
    for (const auto& c : contrast) {
        w->contrastBar->setValue(c.position);
        EXPECT_EQ(w->contrastAmountLabel->text(), c.label);
    }
    w->brightnessBar->setValue(63);
    EXPECT_EQ(w->brightnessAmountLabel->text(), "-37 [R]");
    // The display buffer is the source through the sliders.
    PixelBuffer expected;
    PrepareDetectionPicture(w->sourceBuffer(), w->currentSettings(), expected);
    EXPECT_EQ(ImageFromBuffer(expected), ImageFromBuffer(w->displayBuffer()));
}

TEST_F(AutoDetectWindow, RadiusBoxIsClampedWithANotice)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->radiusBoxes[0]->setText("1");
    w->onRadiusEdited(0);
    EXPECT_EQ(w->radiusBoxes[0]->text(), "2");
    EXPECT_EQ(ui.lastNotice().prompt, "Interval Size value it is Min>=2[pix] and Max<=15[pix].");
    EXPECT_EQ(w->selectedCount(), 0);
    w->radiusBoxes[0]->setText("30");
    w->onRadiusEdited(0);
    EXPECT_EQ(w->radiusBoxes[0]->text(), "15");
    EXPECT_EQ(w->pixelCountLabels[0]->text().toInt(), PixelCount(15, 3));
    const size_t shown = ui.notices.size();
    w->radiusBoxes[0]->setText("7");
    w->onRadiusEdited(0);
    EXPECT_EQ(ui.notices.size(), shown);
}

TEST_F(AutoDetectWindow, SetupFileWithBlackAndWhiteAppliesThatReduction)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    const std::string folder = appState().paths.ProgramPath + "/SaveSetup";
    ASSERT_TRUE(EnsureFolder(folder));
    QFile file(QString::fromStdString(folder + "/bw.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[AUTODETECT]\r\ncdContrastObject=30\r\ncdGreyScale=False\r\ncdWB=False\r\ncdWB16=True\r\n"
               "cdWB256=False\r\ncdStepObject=4\r\n");
    file.close();
    setModalRunner([](QDialog& d) {
        auto& dialog = static_cast<SetupFileDialog&>(d);
        EXPECT_EQ(dialog.dialogMode, kOpenAutoDetect);
        dialog.nameField->setText("bw");
        dialog.onSave();
        return dialog.result();
    });
    w->onLoad();
    EXPECT_TRUE(w->reduceBlackWhite());
    EXPECT_FALSE(w->reduce16());
    EXPECT_FALSE(w->rememberBox->isChecked());
    EXPECT_EQ(store.dia("cdSaveAutoSetting"), "0");
    EXPECT_EQ(w->contrastBar->value(), 30);
    EXPECT_EQ(w->stepSlider->value(), 4);
    EXPECT_EQ(w->radiusBoxes[1]->text(), "15"); // the file's default
    for (int y = 0; y < w->displayBuffer().Height(); y += 7)
        for (int x = 0; x < w->displayBuffer().Width(); x += 7) {
            const ColorValue c = w->displayBuffer().GetPixel(x, y);
            ASSERT_TRUE(c == 0 || c == 16777215) << x << "," << y << " " << c;
        }
    PixelBuffer expected;
    PrepareDetectionPicture(w->sourceBuffer(), ResolveAutoDetectSettings(store, true), expected);
    EXPECT_EQ(ImageFromBuffer(expected), ImageFromBuffer(w->displayBuffer()));
}

TEST_F(AutoDetectWindow, SetupFileWithTheMaxRadiusBelowTheMinIsRefused)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    const std::string folder = appState().paths.ProgramPath + "/SaveSetup";
    ASSERT_TRUE(EnsureFolder(folder));
    QFile file(QString::fromStdString(folder + "/crossed.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[AUTODETECT]\r\ncdSizeObject=3\r\ncdSizeObject_Min=12\r\ncdStepObject=3\r\n");
    file.close();
    setModalRunner([](QDialog& d) {
        auto& dialog = static_cast<SetupFileDialog&>(d);
        dialog.nameField->setText("crossed");
        dialog.onSave();
        return dialog.result();
    });
    ui.errors.clear();
    w->onLoad();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("Max radius 3 below Min radius 12"), std::string::npos)
        << ui.errors[0];
}

TEST_F(AutoDetectWindow, SavingWritesTheSectionIntoTheSortTabFolder)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    programSession().chooseMethod(1, 20);
    w->brightnessBar->setValue(120);
    std::string started;
    setModalRunner([&](QDialog& d) {
        auto& dialog = static_cast<SetupFileDialog&>(d);
        started = dialog.setupPath;
        dialog.nameField->setText("mine");
        dialog.onSave();
        return dialog.result();
    });
    w->onSave();
    EXPECT_EQ(started, appState().paths.ProgramPath + "/SaveSetup/Abs(H)");
    QFile file(QString::fromStdString(started + "/mine.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[AUTODETECT]"));
    EXPECT_TRUE(text.contains("cdBrightnessObject=120"));
    EXPECT_TRUE(text.contains("cdWB16=False"));
    EXPECT_FALSE(w->rememberBox->isChecked());

    // The unsorted view shown over a method kept in the state (as after a white balance): the
    // setups go to the top folder, as the tab shown says.
    programSession().chooseMethod(0, 20);
    programSession().state().SortMethod = 1;
    started.clear();
    w->onSave();
    programSession().state().SortMethod = 0;
    EXPECT_EQ(started, appState().paths.ProgramPath + "/SaveSetup");
}

TEST_F(AutoDetectWindow, LayingOutKeepsTheClipboard)
{
    QApplication::clipboard()->setText("the user's text");
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->resize(w->width() + 40, w->height() + 30);
    w->LayOutPicture();
    EXPECT_EQ(QApplication::clipboard()->text(), "the user's text");
}

TEST_F(AutoDetectWindow, PickingAnEtalonOnThePictureAndFromTheGreyPicker)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->onCommandClicked(9);
    EXPECT_EQ(w->mouseMode(), 9);
    w->selectEtalon(1);
    const QPoint nucleus = kNuclei[1] / 2;
    const int half = main->diameter() / 2;
    w->onPictureMouseRelease(1, nucleus.x() - half, nucleus.y() - half);
    EXPECT_EQ(w->etalon(1), rgbColor(60, 60, 60));
    EXPECT_EQ(w->colourNumberLabel[1]->text(), QString::number(rgbColor(60, 60, 60)));
    EXPECT_TRUE(w->canvas->etalonMarkerShown());

    w->setEtalon(0, 0);
    setModalRunner([](QDialog& d) {
        auto& picker = static_cast<GreyPickerWindow&>(d);
        picker.greySlider->setValue(256);
        EXPECT_EQ(picker.colourNumberLabel->text(), "16777215");
        EXPECT_EQ(picker.framedCell(), 16);
        picker.onOk();
        return picker.result();
    });
    w->ChooseGreyReference();
    EXPECT_EQ(w->etalon(1), 16777215);
    EXPECT_EQ(w->etalonCaptions[0]->text(), "Min");
    EXPECT_EQ(w->etalonCaptions[1]->text(), "Max");

    setModalRunner([](QDialog& d) {
        auto& picker = static_cast<GreyPickerWindow&>(d);
        picker.onExit();
        return picker.result();
    });
    w->ChooseGreyReference();
    EXPECT_EQ(w->etalon(1), 16777215);
}

TEST(AutoDetectPicker, OpensOnTheMatchingCell)
{
    GreyPickerWindow grey;
    grey.chosenColour = 8421504;
    grey.prepare();
    EXPECT_EQ(grey.framedCell(), 8);
    EXPECT_EQ(grey.greySlider->value(), 128);
    GreyPickerWindow red;
    red.chosenColour = 255;
    red.prepare();
    EXPECT_EQ(red.framedCell(), -1);
    EXPECT_EQ(red.greySlider->value(), 255);
    red.greySlider->setValue(248);
    EXPECT_EQ(red.colourNumberLabel->text(), "16316664");
    EXPECT_EQ(red.framedCell(), -1);
    // OK takes the colour on view, whichever way it came there.
    red.onOk();
    EXPECT_EQ(red.chosenColour, 16316664);
    grey.cellClick(3);
    grey.onOk();
    EXPECT_EQ(grey.chosenColour, GreyCellColour(3));
}

TEST_F(AutoDetectWindow, ChannelChooserShowsOneChannelOrTheUnadjustedPicture)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->contrastBar->setValue(50);
    w->onCommandClicked(18);
    ChannelChooserWindow* chooser = w->channelChooser();
    ASSERT_NE(chooser, nullptr);
    chooser->selectOption(3);
    chooser->onOk();
    const QPoint light = QPoint(500, 150) / 2;
    EXPECT_EQ(w->displayBuffer().GetPixel(light.x(), light.y()), rgbColor(250, 250, 250));
    chooser->selectOption(0);
    chooser->onOk();
    const QImage loaded = ReadPictureFile(QString::fromStdString(w->sourceFile)).image;
    PixelBuffer plain;
    ASSERT_TRUE(BufferFromImage(loaded, plain));
    EXPECT_EQ(ImageFromBuffer(plain), ImageFromBuffer(w->displayBuffer()));
    EXPECT_EQ(w->contrastBar->value(), 50);
}

// A run that finds nothing says so and leaves nothing to transfer; a stopped run needs no word.
TEST_F(AutoDetectWindow, ARunThatFindsNothingSaysSoAndKeepsTransferDisabled)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    setUpDarkRange(*w);
    w->setEtalon(0, rgbColor(250, 250, 0)); // a colour range no pixel of the picture is in
    w->setEtalon(1, rgbColor(255, 255, 0));
    w->onCommandClicked(11);
    EXPECT_TRUE(w->Results().empty());
    EXPECT_FALSE(w->commandButtons[12]->isEnabled());
    EXPECT_TRUE(ui.sawNotice(kNothingDetected));

    ui.notices.clear();
    setUpDarkRange(*w);
    int checks = 0;
    w->pumpEvents = [&] {
        if (++checks == 50)
            w->onCommandClicked(1);
    };
    w->onCommandClicked(11);
    EXPECT_TRUE(w->Results().empty());
    EXPECT_FALSE(w->commandButtons[12]->isEnabled());
    EXPECT_FALSE(ui.sawNotice(kNothingDetected));
}

// A colour pick averages the target circle in the square below and right of the point, not
// around the marker: the window says which pixels it took.
TEST_F(AutoDetectWindow, AColourPickSaysWhatItAveraged)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->onCommandClicked(9);
    w->selectEtalon(0);
    const int d = main->diameter();
    w->onPictureMouseRelease(1, 40, 30);
    const QString expected = QString::fromStdString(EtalonPickText(40, 30, d));
    EXPECT_EQ(expected.toStdString(), "Etalon colour: average of a circle " + std::to_string(d) +
                                          " px across in the square from 40;30 to " + std::to_string(40 + d) + ";" +
                                          std::to_string(30 + d));
    EXPECT_EQ(w->statusPanel(2), expected);
    EXPECT_EQ(w->etalonSwatches[0]->toolTip(), expected);
}

// However low the screen, the window opens whole below the menu and tool buttons; where that makes
// it lower than its settings, they scroll, so that every setting and Exit stay within reach.
TEST_F(AutoDetectWindow, OpensWithinTheFreeHeightAndItsSettingsScroll)
{
    DetectionWindow* w = open();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents(); // the window system frames the window it was shown
    const QRect area = w->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().bottom() << " > " << area.bottom();
    for (const QRect& kept : KeptClearAreas())
        EXPECT_FALSE(kept.intersects(w->frameGeometry()))
            << kept.top() << "-" << kept.bottom() << " / " << w->frameGeometry().top() << "-" << w->frameGeometry().bottom()
            << " in " << area.top() << "-" << area.bottom() << " geometry " << w->geometry().top();

    const int needed = w->settingsPanel->minimumSizeHint().height();
    w->resize(w->width(), needed - 120);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->settingsArea->verticalScrollBar()->isVisibleTo(w));
    EXPECT_GE(w->settingsPanel->height(), needed);
    w->settingsArea->ensureWidgetVisible(w->exitButton);
    EXPECT_TRUE(w->settingsArea->viewport()->rect().contains(
        w->exitButton->mapTo(w->settingsArea->viewport(), w->exitButton->rect().center())));
    // Tall enough: no scroll bar, the picture as wide as before.
    w->resize(w->width(), needed + 60);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->settingsArea->verticalScrollBar()->isVisibleTo(w));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
