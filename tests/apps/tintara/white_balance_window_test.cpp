#include "ui/whitebalance/white_balance_window.h"
#include "apps/tintara/white_balance_install.h"
#include "io/program/program_services.h"

#include "core/colour/reader_lookup.h"
#include "ui/colour/colour_windows.h"
#include "ui/colour/sort_methods_window.h"
#include "apps/tintara/target_windows_install.h"
#include "io/picture/picture_file.h"
#include "ui/main_window/main_window.h"
#include "core/program/app_state.h"
#include "core/base/settings_store.h"
#include "ui/base/window_registry.h"
#include "ui/base/window_factory.h"
#include "support/scoped_fake_notices.h"
#include "ui/dialogs/setup_file_dialog.h"
#include "ui/base/modal_runner.h"
#include "core/whitebalance/white_balance_setup_file.h"
#include "io/slide/test_slide.h"
#include "ui/dialogs/slide_field_dialog.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tintara;

namespace {

// Four upright stripes, 30 pixels each, of these colours.
const std::array<ColorValue, 4> kStripes = {rgbColor(100, 50, 60), rgbColor(10, 10, 10), rgbColor(200, 180, 190),
                                            rgbColor(0, 120, 200)};

QImage stripes()
{
    QImage img(120, 80, QImage::Format_RGB32);
    for (int x = 0; x < img.width(); ++x) {
        const ColorValue c = kStripes[static_cast<size_t>(x / 30)];
        for (int y = 0; y < img.height(); ++y)
            img.setPixel(x, y, qRgb(redOf(c), greenOf(c), blueOf(c)));
    }
    return img;
}

ColorValue at(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return rgbColor(qRed(p), qGreen(p), qBlue(p));
}

// The middle of stripe i, on a picture of the given width.
int stripeX(const QImage& image, int stripe) { return (30 * stripe + 15) * image.width() / 120; }

struct WhiteBalanceWindowTest : ::testing::Test {
    QTemporaryDir dir;
    MemorySettingsStore store;
    SettingsStore* previousStore = nullptr;
    AppPaths previousPaths;
    int previousZoom = 4;
    tintara::testing::ScopedFakeNotices ui;
    std::unique_ptr<MainWindow> main;
    std::string pictureFile;

    void SetUp() override
    {
        previousStore = setSettingsStore(&store);
        previousPaths = appState().paths;
        previousZoom = appState().ZoomLevel;
        appState().paths.TempPath = dir.path().toStdString();
        appState().paths.ProgramPath = dir.filePath("program").toStdString();
        appState().paths.IniPath = dir.filePath("Tintara.ini").toStdString();
        appState().ZoomLevel = 4;
        main = std::make_unique<MainWindow>();
        main->hooks.endProgram = [] {};
        main->formLoad();
        InstallWhiteBalanceWindow(*main);
        main->show();
        pictureFile = dir.filePath("a.bmp").toStdString();
        ASSERT_TRUE(WritePictureFile(stripes(), QString::fromStdString(pictureFile), PictureFormat::Bmp));
        store.setDia("cdOpenAsFile1Setting", pictureFile);
        ASSERT_TRUE(main->OpenPicture(0, 0, pictureFile));
    }
    void TearDown() override
    {
        delete window();
        setModalRunner(nullptr);
        main.reset();
        for (const char* key : {"frmWhiteBalance", "objColor", "objPnt", "frmDiametr", "frmRandom", "frmZoom"})
            RegisterWindowMaker(key, nullptr);
        setSettingsStore(previousStore);
        appState().paths = previousPaths;
        appState().ZoomLevel = previousZoom;
    }

    static WhiteBalanceWindow* window() { return qobject_cast<WhiteBalanceWindow*>(FindWindowByKey("frmWhiteBalance")); }

    WhiteBalanceWindow* open()
    {
        main->onCommandClicked(6);
        WhiteBalanceWindow* w = window();
        EXPECT_NE(w, nullptr);
        EXPECT_EQ(main->toolMode(), 6);
        return w;
    }
    void pick(int stripe) { main->targets().mousePress(kLeftButton, 30 * stripe + 15, 40); }
    static std::array<int, 3> sliders(WhiteBalanceWindow* w)
    {
        return {w->channelSliders[0]->value(), w->channelSliders[1]->value(), w->channelSliders[2]->value()};
    }
    // The preview's colour in the middle of each stripe.
    static std::array<ColorValue, 4> previewStripes(WhiteBalanceWindow* w)
    {
        std::array<ColorValue, 4> out{};
        for (int i = 0; i < 4; ++i)
            out[static_cast<size_t>(i)] = at(w->preview(), stripeX(w->preview(), i), w->preview().height() / 2);
        return out;
    }
};

} // namespace

TEST_F(WhiteBalanceWindowTest, OpensUnchangedAndRefusesToSelectWithoutAColour)
{
    WhiteBalanceWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Tintara, WB");
    EXPECT_EQ(sliders(w), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(w->intensityLabel->text(), "255,255,255");
    EXPECT_EQ(w->previewLabel->text(), "0%");
    EXPECT_EQ(w->pickedColour(), kUnsetColor);
    EXPECT_EQ(w->whiteColour(), kUnsetColor);
    EXPECT_EQ(w->pictureFrame->title(), "Original picture, size: 100%");
    EXPECT_GT(w->preview().width(), w->preview().height()); // a landscape picture
    EXPECT_EQ(w->preview(), w->previewSource());
    EXPECT_EQ(previewStripes(w), kStripes);
    EXPECT_FALSE(w->clearPointsButton->isHidden());
    EXPECT_TRUE(w->refreshPictureButton->isHidden());

    w->okButton->click();
    ASSERT_EQ(ui.notices.size(), 1u);
    EXPECT_EQ(ui.lastNotice().prompt, "Please select colour and repeat action.");
    EXPECT_EQ(ui.lastNotice().timeoutMs, 4000);
    EXPECT_EQ(ui.lastNotice().left, 195); // 1024 * 15 / 31 - 300
    EXPECT_EQ(ui.lastNotice().top, 248);
    EXPECT_EQ(window(), w);
    EXPECT_EQ(main->workingFile, pictureFile);
    EXPECT_FALSE(QFile::exists(dir.filePath("tmp.bmp")));
}

TEST_F(WhiteBalanceWindowTest, PickingOnTheMainPictureAndSelectingCorrectsIt)
{
    WhiteBalanceWindow* w = open();
    ASSERT_NE(w, nullptr);
    pick(2);
    EXPECT_TRUE(main->targets().whiteCircleShown());
    EXPECT_EQ(main->targets().whiteCircleX(), 75);
    EXPECT_EQ(w->pickedColour(), rgbColor(200, 180, 190));
    EXPECT_EQ(sliders(w), (std::array<int, 3>{200, 180, 190}));
    EXPECT_EQ(w->channelValueLabels[1]->text(), "180");
    EXPECT_EQ(appState().WhiteBalanceValues[0], 200);
    EXPECT_EQ(w->intensityLabel->text(), "235,255,255");
    EXPECT_EQ(w->whiteColour(), rgbColor(235, 255, 255));
    EXPECT_EQ(w->previewLabel->text(), "0%");
    EXPECT_TRUE(w->undoButton->isEnabled());
    EXPECT_EQ(previewStripes(w), (std::array<ColorValue, 4>{rgbColor(80, 50, 60), rgbColor(0, 10, 10),
                                                            rgbColor(180, 180, 190), rgbColor(0, 120, 200)}));
    EXPECT_TRUE(store.dia("cdWhiteBalansSetting0").empty()); // picks are not the user's slider moves

    w->okButton->click();
    EXPECT_EQ(window(), nullptr);
    const std::string working = dir.filePath("tmp.bmp").toStdString();
    EXPECT_EQ(main->workingFile, working);
    const PictureReadResult saved = ReadPictureFile(QString::fromStdString(working));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(at(saved.image, 10, 10), rgbColor(80, 50, 60));
    EXPECT_EQ(at(saved.image, 45, 70), rgbColor(0, 10, 10));
    EXPECT_EQ(at(saved.image, 75, 0), rgbColor(180, 180, 190));
    EXPECT_EQ(at(main->displayedPicture(), 10, 10), rgbColor(80, 50, 60));
    EXPECT_EQ(at(main->originalPicture(), 75, 5), rgbColor(180, 180, 190));
    EXPECT_EQ(appState().ZoomLevel, 4);
    EXPECT_EQ(store.dia("cdZoomSetting"), "4");
    EXPECT_TRUE(main->isEnabled());
    // Closing put the main window back into its insert mode and took the marker away.
    EXPECT_FALSE(main->targets().whiteCircleShown());
    EXPECT_EQ(main->toolMode(), 2);
    EXPECT_TRUE(main->toolButton(2)->isChecked());
    EXPECT_TRUE(ui.notices.empty());
}

TEST_F(WhiteBalanceWindowTest, WorkedExamplesThroughTheSlidersAndTheTimer)
{
    WhiteBalanceWindow* w = open();
    ASSERT_NE(w, nullptr);
    int pumps = 0;
    w->pumpEvents = [&pumps] { ++pumps; };

    struct Case {
        std::array<int, 3> white;
        const char* intens;
        std::array<ColorValue, 4> preview;
    };
    const Case cases[] = {
        {{200, 180, 190}, "235,255,255",
         {rgbColor(80, 50, 60), rgbColor(0, 10, 10), rgbColor(180, 180, 190), rgbColor(0, 120, 200)}},
        {{200, 200, 150}, "255,255,255", kStripes},
        {{90, 110, 100}, "255,235,255",
         {rgbColor(100, 30, 60), rgbColor(10, 0, 10), rgbColor(200, 160, 190), rgbColor(0, 100, 200)}},
    };
    for (const Case& c : cases) {
        pumps = 0;
        for (int i = 0; i < 3; ++i)
            w->channelSliders[static_cast<size_t>(i)]->setValue(c.white[static_cast<size_t>(i)]);
        w->channelSliders[0]->setValue(c.white[0] - 1);
        w->channelSliders[0]->setValue(c.white[0]); // several moves before the tick: one recomputation
        EXPECT_EQ(w->channelValueLabels[0]->text(), QString::number(c.white[0]));
        EXPECT_EQ(store.dia("cdWhiteBalansSetting2"), std::to_string(c.white[2]));
        EXPECT_EQ(pumps, 0);
        w->timerTick();
        EXPECT_EQ(pumps, w->preview().width()) << c.intens;
        w->timerTick();
        EXPECT_EQ(pumps, w->preview().width()) << "a tick without moves does nothing";
        EXPECT_EQ(w->pickedColour(), rgbColor(c.white[0], c.white[1], c.white[2]));
        EXPECT_EQ(w->intensityLabel->text(), c.intens);
        EXPECT_EQ(previewStripes(w), c.preview) << c.intens;
    }
    EXPECT_EQ(w->whiteColour(), rgbColor(255, 235, 255));
    // The sliders stayed on (200, 200, 150) above without a cast, yet the user set that colour.
    w->channelSliders[2]->setValue(150);
    w->channelSliders[0]->setValue(200);
    w->channelSliders[1]->setValue(200);
    w->timerTick();
    EXPECT_EQ(w->whiteColour(), kUnsetColor);
    w->okButton->click();
    EXPECT_TRUE(ui.notices.empty());
    EXPECT_EQ(window(), nullptr);
}

TEST_F(WhiteBalanceWindowTest, AWhiteWithAZeroChannelLeavesTheSliders)
{
    WhiteBalanceWindow* w = open();
    ASSERT_NE(w, nullptr);
    pick(2);
    pick(3);
    EXPECT_EQ(w->pickedColour(), rgbColor(0, 120, 200));
    EXPECT_EQ(sliders(w), (std::array<int, 3>{200, 180, 190}));
    EXPECT_EQ(w->intensityLabel->text(), "255,255,55");
    EXPECT_EQ(previewStripes(w), (std::array<ColorValue, 4>{rgbColor(100, 50, 0), rgbColor(10, 10, 0),
                                                            rgbColor(200, 180, 0), rgbColor(0, 120, 0)}));

    // Undo puts the picture back and lets "Select WB" go on with plain white.
    w->undoButton->click();
    EXPECT_EQ(w->pickedColour(), kUnsetColor);
    EXPECT_EQ(previewStripes(w), kStripes);
    EXPECT_EQ(sliders(w), (std::array<int, 3>{255, 255, 255}));
    w->okButton->click();
    EXPECT_TRUE(ui.notices.empty());
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(at(main->displayedPicture(), 10, 10), kStripes[0]);
}

TEST_F(WhiteBalanceWindowTest, TheStopButtonKeepsLaterCorrectionsFromRunning)
{
    WhiteBalanceWindow* w = open();
    ASSERT_NE(w, nullptr);
    pick(2);
    EXPECT_TRUE(w->clearPointsButton->isEnabled());
    int pumps = 0;
    w->pumpEvents = [&] {
        if (++pumps == 40)
            w->clearPointsButton->click(); // halfway through the main picture
    };
    w->okButton->click();
    EXPECT_EQ(pumps, 40);
    EXPECT_FALSE(w->clearPointsButton->isChecked());
    EXPECT_EQ(window(), w);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(main->workingFile, pictureFile);
    EXPECT_FALSE(QFile::exists(dir.filePath("tmp.bmp")));
    EXPECT_EQ(at(main->displayedPicture(), 10, 10), kStripes[0]);
    EXPECT_EQ(w->previewLabel->text(), "0%");

    // Later previews stop before their first column and show the picture as it is.
    pumps = 0;
    w->channelSliders[1]->setValue(100);
    w->timerTick();
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(previewStripes(w), kStripes);
    pick(2);
    EXPECT_EQ(previewStripes(w), kStripes);

    // And a second "Select WB" changes nothing and saves nothing.
    w->okButton->click();
    EXPECT_EQ(window(), w);
    EXPECT_FALSE(QFile::exists(dir.filePath("tmp.bmp")));
    EXPECT_EQ(at(main->displayedPicture(), 75, 10), kStripes[2]);
}

TEST_F(WhiteBalanceWindowTest, SetupFilesThroughTheSetupDialog)
{
    WhiteBalanceWindow* w = open();
    ASSERT_NE(w, nullptr);
    const std::string folder = appState().paths.ProgramPath + "/SaveSetup/WhiteBalance";
    std::vector<int> modes;
    std::vector<std::string> starts;
    std::string name;
    setModalRunner([&](QDialog& d) {
        auto& dialog = static_cast<SetupFileDialog&>(d);
        modes.push_back(dialog.dialogMode);
        starts.push_back(dialog.setupPath);
        dialog.prepare();
        dialog.nameField->setText(QString::fromStdString(name));
        dialog.onSave();
        return 1;
    });

    // A file with an empty green value gives 255 there.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    QFile file(QString::fromStdString(folder + "/cast.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[WHITE_BALANCE]\r\nHSBRGB0=200\r\nHSBRGB1=\r\nHSBRGB2=190\r\n");
    file.close();
    name = "cast";
    w->loadButton->click();
    EXPECT_EQ(sliders(w), (std::array<int, 3>{200, 255, 190}));
    EXPECT_EQ(w->pickedColour(), rgbColor(200, 255, 190));
    EXPECT_EQ(w->intensityLabel->text(), "255,190,255");
    EXPECT_EQ(ui.lastNotice().prompt, "Open setup file complete.");

    // Saving writes the sliders.
    w->channelSliders[0]->setValue(120);
    name = "kept";
    w->saveButton->click();
    EXPECT_EQ(ReadWhiteBalanceSetup(folder + "/kept.ini"), (std::array<int, 3>{120, 255, 190}));
    EXPECT_EQ(ui.lastNotice().prompt, "Save setup file complete.");
    EXPECT_EQ(modes, (std::vector<int>{kOpenWhiteBalance, kSaveWhiteBalance}));
    EXPECT_EQ(starts, (std::vector<std::string>{folder, folder}));
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(WhiteBalanceWindowTest, EscClosesAndPicksNeedTheWindow)
{
    WhiteBalanceWindow* w = open();
    ASSERT_NE(w, nullptr);
    pick(2);
    QTest::keyClick(w, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window(), nullptr);
    EXPECT_FALSE(main->targets().whiteCircleShown());
    EXPECT_EQ(main->toolMode(), 2);

    // Without the window a press in the white balance mode leaves the marker away.
    main->targets().mode = kModeWhiteBalance;
    pick(2);
    EXPECT_FALSE(main->targets().whiteCircleShown());
}

TEST_F(WhiteBalanceWindowTest, SelectingShowsTheSortMethodsWindowAgainAtFullSize)
{
    AppState& state = appState();
    InitReaderItems(state.leftReaders, state.rightReaders);
    InstallTargetWindows(*main);
    auto* sort = new SortMethodsWindow;
    sort->load();
    sort->selectMethod(3);
    ASSERT_EQ(state.SortMethod, 3);
    state.ZoomLevel = 6;
    sort->model().zoomLabel(3) = "50";

    WhiteBalanceWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pictureFrame->title(), "Original picture, size: 50%");
    pick(2);
    w->okButton->click();
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(state.ZoomLevel, 4);
    EXPECT_EQ(sort->model().zoomLabel(3), "100");
    EXPECT_EQ(sort->methodTabs->currentIndex(), sort->tabOfMethod(0));
    delete sort;
}

TEST_F(WhiteBalanceWindowTest, ASlideFieldIsAPictureToBalance)
{
    // A field of a slide is never among the recent pictures; opened on a fresh profile, it is
    // still the picture the window shows and corrects.
    const std::string slide = dir.filePath("slide.tif").toStdString();
    ASSERT_TRUE(tintara::testing::WritePyramidalTiff(slide, tintara::testing::FieldPattern(512, 384, 128), 2));
    store.setDia("cdOpenAsFile1Setting", "");
    setModalRunner([](QDialog& d) {
        if (auto* dialog = qobject_cast<SlideFieldDialog*>(&d))
            dialog->setField({0, 0, 0, 256, 256});
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(main->openSlideField(slide));
    ASSERT_EQ(main->originalPicture().size(), QSize(256, 256));
    WhiteBalanceWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->previewSource().isNull());
}
