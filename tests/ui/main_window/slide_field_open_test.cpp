#include "core/program/app_state.h"
#include "io/picture/picture_file.h"
#include "io/slide/slide_file.h"
#include "io/slide/test_slide.h"
#include "support/held_results.h"
#include "support/temp_folder.h"
#include "ui/base/modal_runner.h"
#include "ui/base/picture_box.h"
#include "ui/base/window_registry.h"
#include "ui/dialogs/slide_field_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_sandbox.h"
#include "ui/targets/target_layer.h"

#include <QAction>
#include <QComboBox>
#include <QToolButton>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

using namespace tintara;
using namespace tintara::testing;

namespace {

// A main window, a slide of three levels (1024 x 768, 512 x 384, 256 x 192) and a dialog that
// answers with the field the test names.
struct SlideFieldOpening : ::testing::Test, MainWindowSandbox {
    std::unique_ptr<MainWindow> w;
    TempFolder folder;
    std::string slidePath = folder.file("scan 1.tif");
    SlideField chosen{1, 100, 50, 200, 150};
    bool cancel = false;
    int dialogs = 0;
    SlideField offered;
    ModalRunner previousRunner;

    void SetUp() override
    {
        ASSERT_TRUE(WritePyramidalTiff(slidePath, FieldPattern(1024, 768, 256), 3));
        previousRunner = setModalRunner([this](QDialog& d) {
            auto* dialog = qobject_cast<SlideFieldDialog*>(&d);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return int(QDialog::Rejected);
            ++dialogs;
            dialog->levelList()->setCurrentIndex(chosen.level);
            dialog->setField(chosen);
            offered = dialog->field();
            return int(cancel ? QDialog::Rejected : QDialog::Accepted);
        });
        w = std::make_unique<MainWindow>();
        w->hooks.pictureBrowser = [](int, bool) { return BrowserAnswer{}; };
        w->hooks.endProgram = [] {};
        w->formLoad();
        w->show();
    }
    void TearDown() override
    {
        w.reset();
        setModalRunner(previousRunner);
    }
    QImage region(const SlideField& f)
    {
        SlideFile slide;
        EXPECT_TRUE(slide.open(slidePath)) << slide.error();
        return slide.readRegion(f.level, f.x, f.y, static_cast<int>(f.width), static_cast<int>(f.height));
    }
    std::string openPlainPicture()
    {
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(qRgb(200, 120, 90));
        const std::string path = folder.file("plain.bmp");
        EXPECT_TRUE(WritePictureFile(img, QString::fromStdString(path), PictureFormat::Bmp));
        EXPECT_TRUE(w->OpenPicture(1, true, path));
        return path;
    }
};

QImage rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB888); }

} // namespace

TEST_F(SlideFieldOpening, TheChosenFieldBecomesThePictureUnderItsName)
{
    ASSERT_TRUE(w->openSlideField(slidePath));
    EXPECT_EQ(dialogs, 1);
    const QImage expected = region(chosen);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(rgb(w->originalPicture()), rgb(expected));
    EXPECT_EQ(rgb(w->displayedPicture()), rgb(expected)); // at the stored zoom, 100 %
    EXPECT_EQ(w->sizeLabel(), QString("Size picture: 200x150 [pix], Zoom: 100 [%]"));
    for (int i = 0; i < kToolButtons; ++i)
        EXPECT_EQ(w->toolButton(i)->isEnabled(), i != 1 && i != 3) << i;
    EXPECT_TRUE(w->menuItem("keySavePic")->isEnabled());

    EXPECT_EQ(w->pictureName(), "scan 1.tif [level 1, 100,50 200x150]");
    EXPECT_EQ(w->windowTitle(), QString("Tintara - scan 1.tif [level 1, 100,50 200x150]"));
    EXPECT_EQ(w->statusPanel(1).toStdString(), slidePath + " [level 1, 100,50 200x150]");
    // The window is still the program's main window to every window looking for it.
    EXPECT_EQ(FindWindowByKey("objLumiview"), w.get());
    // Its working file lies in the program's temporary folder, named after the slide and field.
    EXPECT_EQ(w->workingFile, appState().paths.TempPath + "/scan_1_L1_x100_y50_200x150.bmp");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(w->workingFile)));
    // Nothing names the slide among the recent pictures, which the picture reader reopens.
    EXPECT_EQ(store.dia("cdOpenAsFile1Setting"), "");

    // Targets are sampled from the field's pixels.
    auto* layer = w->pictureBox()->findChild<TargetLayer*>();
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(appState().LiveTargets, 1);

    // A picture file opened next takes the name's place, and the field's working file goes.
    const std::string working = w->workingFile;
    openPlainPicture();
    EXPECT_EQ(w->pictureName(), "");
    EXPECT_EQ(w->windowTitle(), QString("Tintara"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(working)));
    EXPECT_EQ(appState().LiveTargets, 0);
}

TEST_F(SlideFieldOpening, TheFieldIsClampedToTheLevelAndTheLimit)
{
    chosen = {2, 200, 150, 5000, 5000};
    ASSERT_TRUE(w->openSlideField(slidePath));
    EXPECT_EQ(offered, (SlideField{2, 0, 0, 256, 192}));
    EXPECT_EQ(w->originalPicture().size(), QSize(256, 192));
    EXPECT_EQ(rgb(w->originalPicture()), rgb(region(offered)));
    EXPECT_EQ(w->pictureName(), "scan 1.tif [level 2, 0,0 256x192]");
    // The limit follows the memory free now and what a working file can hold.
    const qint64 limit = SlideFieldPixelLimit();
    EXPECT_GT(limit, 1'000'000);
    EXPECT_LE(limit, MaxPicturePixels(32, 0));
    EXPECT_LE(limit * 3, kMaxPictureFileBytes);
}

TEST_F(SlideFieldOpening, ADamagedSlideKeepsThePictureTargetsAndName)
{
    // A field opened first: the picture to keep, with a target on it.
    ASSERT_TRUE(w->openSlideField(slidePath));
    auto* layer = w->pictureBox()->findChild<TargetLayer*>();
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(60, 40));
    ASSERT_EQ(appState().LiveTargets, 1);
    const QImage kept = w->originalPicture();
    const std::string keptFile = w->workingFile;
    const QString keptTitle = w->windowTitle();
    // The user agrees to replace the picture with a target; the damaged slide still loses nothing.
    ui.defaultAnswer = true;

    std::string bytes = TempFolder::read(slidePath);
    std::string tiles = bytes;
    for (size_t k = 1000; k < tiles.size() / 2; ++k)
        tiles[k] = static_cast<char>(k * 7919 % 251);
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
        int dialogs; // whether the slide opened far enough for the dialog
    };
    const Case cases[] = {
        {"junk.svs", "not a slide at all", "cannot be opened", 0},
        {"cut.tif", bytes.substr(0, bytes.size() / 3), "cannot be opened", 0},
        {"tiles.tif", tiles, "cannot be read", 1},
    };
    for (const Case& c : cases) {
        const std::string damaged = folder.file(c.name);
        TempFolder::write(damaged, c.bytes);
        ui.errors.clear();
        dialogs = 0;
        chosen = {0, 0, 0, 1024, 768};
        EXPECT_FALSE(w->openSlideField(damaged)) << c.name;
        EXPECT_EQ(dialogs, c.dialogs) << c.name;
        ASSERT_EQ(ui.errors.size(), 1u) << c.name;
        EXPECT_NE(ui.errors[0].find(c.says), std::string::npos) << ui.errors[0];
        EXPECT_NE(ui.errors[0].find(c.name), std::string::npos) << ui.errors[0];
        EXPECT_EQ(w->originalPicture(), kept) << c.name;
        EXPECT_EQ(w->workingFile, keptFile) << c.name;
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(keptFile))) << c.name;
        EXPECT_EQ(w->windowTitle(), keptTitle) << c.name;
        EXPECT_EQ(appState().LiveTargets, 1) << c.name;
    }
    // Nor does a field whose results question is answered Cancel, or a cancelled dialog.
    ASSERT_TRUE(tintara::testing::HoldResults());
    ui.answers = {false};
    EXPECT_FALSE(w->openSlideField(slidePath));
    ASSERT_FALSE(ui.questions.empty());
    EXPECT_EQ(ui.questions.back().prompt, "Loading new image will erase current data results. Do you wish to proceed?");
    cancel = true;
    EXPECT_FALSE(w->openSlideField(slidePath));
    EXPECT_EQ(w->workingFile, keptFile);
    EXPECT_EQ(w->originalPicture(), kept);
    EXPECT_EQ(appState().LiveTargets, 1);
}

TEST_F(SlideFieldOpening, TheMenuAsksForASlideFile)
{
    QAction* item = w->menuItem("keyOpenSlide");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString("Open s&lide field..."));
    EXPECT_TRUE(item->isEnabled());
    ui.openAnswers.push_back({true, slidePath, 1});
    w->menuClick("keyOpenSlide");
    ASSERT_EQ(ui.openRequests.size(), 1u);
    EXPECT_NE(ui.openRequests[0].filter.find("*.svs;*.ndpi;*.mrxs;*.scn;*.tif;*.tiff"), std::string::npos);
    EXPECT_EQ(w->pictureName(), "scan 1.tif [level 1, 100,50 200x150]");
    // The next dialog starts in the slide's folder.
    EXPECT_EQ(store.dia("cdOpenAsDirPicSetting"), QFileInfo(QString::fromStdString(slidePath)).absolutePath().toStdString());
}

TEST_F(SlideFieldOpening, ASlideDroppedOrNamedOnTheCommandLineOpensAField)
{
    // Named the ways a picture file is: the slide field dialog comes, never the whole slide.
    ASSERT_TRUE(w->openStartupArguments({"tintara", "--x", QString::fromStdString(slidePath)}));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w->pictureName(), "scan 1.tif [level 1, 100,50 200x150]");
    chosen = {0, 10, 20, 30, 40};
    ASSERT_TRUE(w->openPictureFile(slidePath));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(w->originalPicture().size(), QSize(30, 40));
    // A picture file stays a picture.
    const std::string plain = openPlainPicture();
    ASSERT_TRUE(w->openPictureFile(plain));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(w->workingFile, plain);
}
