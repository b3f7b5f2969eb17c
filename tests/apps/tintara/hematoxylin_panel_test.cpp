// The auto-detect window's hematoxylin method on a picture of more nuclei than there are targets.
#include "ui/detection/hematoxylin_panel.h"

#include "core/analysis/batch_stains.h"
#include "core/program/app_state.h"
#include "io/program/program_services.h"
#include "io/picture/picture_file.h"
#include "ui/base/stain_session.h"
#include "ui/detection/detection_window.h"
#include "apps/tintara/detection_window_install.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_sandbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>

using namespace tintara;

namespace {

// A 16 x 16 grid of round nuclei (radius 5, 16 pixels apart) stained with hematoxylin alone, by
// Beer-Lambert on white glass: 256 nuclei, more than the 238 targets a picture holds.
constexpr int kGrid = 16;
constexpr int kStep = 16;
constexpr int kRadius = 5;

QPoint centreOf(int i, int j) { return {kStep / 2 + i * kStep, kStep / 2 + j * kStep}; }

QImage gridPicture()
{
    QImage img(kGrid * kStep, kGrid * kStep, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    const StainVector h = Normalised(DefaultStainSet().stains[0].vector);
    const QRgb nucleus = qRgb(static_cast<int>(std::lround(255 * std::pow(10.0, -0.5 * h[0]))),
                              static_cast<int>(std::lround(255 * std::pow(10.0, -0.5 * h[1]))),
                              static_cast<int>(std::lround(255 * std::pow(10.0, -0.5 * h[2]))));
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const QPoint c = centreOf(i, j);
            for (int y = -kRadius; y <= kRadius; ++y)
                for (int x = -kRadius; x <= kRadius; ++x)
                    if (x * x + y * y <= kRadius * kRadius)
                        img.setPixel(c.x() + x, c.y() + y, nucleus);
        }
    return img;
}

struct HematoxylinMethod : ::testing::Test, tintara::testing::MainWindowSandbox {
    std::unique_ptr<MainWindow> main;

    void SetUp() override
    {
        std::string error;
        stainSession().setSetup(StainSetup{}, error);
        stainSession().setNuclei(nullptr, 0);
        appState().paths.ProgramPath = dir.filePath("program").toStdString();
        appState().AutoDetectCount = 0;
        main = std::make_unique<MainWindow>();
        main->hooks.endProgram = [] {};
        InstallAutoDetectWindow(*main);
        main->formLoad();
        main->show();
        const QString path = dir.filePath("grid.bmp");
        ASSERT_TRUE(WritePictureFile(gridPicture(), path, PictureFormat::Bmp));
        ASSERT_TRUE(main->OpenPicture(1, true, path.toStdString()));
    }
    void TearDown() override
    {
        for (auto& place : main->detectionWindows)
            if (place)
                delete place.data();
        main.reset();
        stainSession().picture = nullptr;
        std::string error;
        stainSession().setSetup(StainSetup{}, error);
        stainSession().setNuclei(nullptr, 0);
    }

    HematoxylinPanel* openPanel()
    {
        main->OpenAutoDetect();
        for (int i = 4; i >= 0; --i)
            if (auto* w = qobject_cast<DetectionWindow*>(main->detectionWindows[static_cast<size_t>(i)].data()))
                return w->hematoxylinPanel;
        return nullptr;
    }
};

} // namespace

TEST_F(HematoxylinMethod, FindsOutlinesAndTransfersTheFirst238SayingMoreWereFound)
{
    HematoxylinPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->settingEdit[2]->text(), "otsu");
    EXPECT_FALSE(panel->transferButton->isEnabled());

    panel->findButton->click();
    ASSERT_NE(panel->measurement(), nullptr) << panel->resultLabel->text().toStdString();
    const NucleiMeasurement& m = *panel->measurement();
    ASSERT_EQ(m.nuclei.size(), 256u);
    EXPECT_TRUE(panel->transferButton->isEnabled());
    EXPECT_TRUE(panel->resultLabel->text().startsWith("256 nuclei found"));
    // Every nucleus centre where it was drawn.
    for (const NucleusValues& n : m.nuclei) {
        const int i = static_cast<int>(n.x) / kStep, j = static_cast<int>(n.y) / kStep;
        EXPECT_NEAR(n.x, centreOf(i, j).x(), 0.5);
        EXPECT_NEAR(n.y, centreOf(i, j).y(), 0.5);
    }
    // The outlines: on a nucleus's edge, not inside it, not on glass.
    const QImage& outlines = panel->outlines();
    ASSERT_EQ(outlines.size(), QSize(kGrid * kStep, kGrid * kStep));
    const QPoint c = centreOf(3, 4);
    int edge = 0; // the segmented edge lies within a pixel or two of the drawn one
    for (int x = c.x() + 2; x <= c.x() + kRadius + 1; ++x)
        edge += qAlpha(outlines.pixel(x, c.y())) > 0 ? 1 : 0;
    EXPECT_EQ(edge, 1);
    EXPECT_EQ(qAlpha(outlines.pixel(c.x(), c.y())), 0);
    EXPECT_EQ(qAlpha(outlines.pixel(c.x() + kStep / 2, c.y())), 0);
    // The Stain tab sees the nuclei of this picture.
    EXPECT_EQ(stainSession().nuclei().get(), panel->measurement());
    EXPECT_EQ(stainSession().nucleiPicture(), main->analysedPicture().cacheKey());

    const int added = panel->transferNuclei();
    EXPECT_EQ(added, kMaxNucleusTargets);
    EXPECT_EQ(appState().LiveTargets, kMaxNucleusTargets);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages.back().prompt.find("256"), std::string::npos) << ui.messages.back().prompt;
    EXPECT_NE(ui.messages.back().prompt.find("238"), std::string::npos);
    // The first nuclei in their order, at their centres as the batch tool places them (not
    // rounded to a pixel).
    const TargetTable& table = main->targets().table();
    const std::vector<TargetCentre> batchCentres = NucleusTargetCentres(m);
    ASSERT_EQ(batchCentres.size(), size_t(kMaxNucleusTargets));
    for (int k = 1; k <= kMaxNucleusTargets; ++k) {
        EXPECT_EQ(table.slot(table.slotOfNumber(k)).centreX(), batchCentres[size_t(k - 1)].x);
        EXPECT_EQ(table.slot(table.slotOfNumber(k)).centreY(), batchCentres[size_t(k - 1)].y);
    }

    // Transfer again with the picture full: no 239th target, no copy of the first, and it says so.
    EXPECT_EQ(panel->transferNuclei(), 0);
    EXPECT_EQ(appState().LiveTargets, kMaxNucleusTargets);
    EXPECT_EQ(appState().TargetSlots, kMaxNucleusTargets);
    EXPECT_EQ(ui.messages.back().prompt, "0 of the 256 nuclei found became targets; 238 had a target already.");
    // With one target cleared, its nucleus comes back and nothing else.
    main->targets().RemoveTarget(table.slotOfNumber(5));
    EXPECT_EQ(panel->transferNuclei(), 1);
    EXPECT_EQ(appState().LiveTargets, kMaxNucleusTargets);
    EXPECT_EQ(table.slot(table.slotCount()).centreX(), batchCentres[4].x);
    EXPECT_EQ(panel->resultLabel->text(), "1 of the 256 nuclei found became targets; 237 had a target already.");
    // Each transfer that added targets is one change of the targets, taken back as one.
    EXPECT_TRUE(main->undoTargets());
    EXPECT_EQ(appState().LiveTargets, kMaxNucleusTargets - 1);
    EXPECT_TRUE(main->undoTargets());
    EXPECT_EQ(appState().LiveTargets, 0);
}

// A picture full of targets that no found nucleus has: the nuclei find no room, and say so.
TEST_F(HematoxylinMethod, AtTheLimitTheNucleiFindNoRoomAndTheTransferSaysSo)
{
    HematoxylinPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    std::vector<AnalysisSession::Point> elsewhere;
    for (int i = 0; i < kMaxTargets; ++i)
        elsewhere.push_back({1.0 + i % 100, 1.0 + i / 100});
    programSession().addTargets(elsewhere);
    ASSERT_EQ(appState().LiveTargets, kMaxTargets);
    panel->findButton->click();
    ASSERT_NE(panel->measurement(), nullptr);
    EXPECT_EQ(panel->transferNuclei(), 0);
    EXPECT_EQ(appState().LiveTargets, kMaxTargets);
    EXPECT_EQ(appState().TargetSlots, kMaxTargets);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().prompt,
              "0 of the 256 nuclei found became targets; 238 found no room: the picture holds 238 targets at most.");
}

TEST_F(HematoxylinMethod, RefusesASettingThatIsNoNumberAndKeepsWhatWasFound)
{
    HematoxylinPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->settingEdit[5]->setText("200"); // the largest area below a nucleus's (about 80 pixels) is fine
    panel->findButton->click();
    ASSERT_NE(panel->measurement(), nullptr);
    EXPECT_EQ(stainSession().setup().nuclei.maxArea, 200);

    panel->settingEdit[4]->setText("many");
    panel->findButton->click();
    EXPECT_EQ(panel->measurement(), nullptr);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages.back().prompt.find("many"), std::string::npos);
    EXPECT_EQ(stainSession().setup().nuclei.maxArea, 200); // the setup in use is unchanged
    EXPECT_EQ(panel->settingEdit[4]->text(), "many");
}

// A stain setup applied after a Find keeps the nuclei found: they are measured again with it, as
// a Find would measure them, and the panel and the Stain tab go on with them.
TEST_F(HematoxylinMethod, AnotherStainSetupKeepsTheNucleiFound)
{
    // The picture the stain session measures on, as the program gives it.
    stainSession().picture = [this] { return main ? main->analysedPicture() : QImage(); };
    HematoxylinPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->findButton->click();
    ASSERT_NE(panel->measurement(), nullptr);
    const std::shared_ptr<const NucleiMeasurement> found = stainSession().nuclei();
    ASSERT_NE(found, nullptr);
    int changes = 0;
    QObject::connect(&stainSession(), &StainSession::nucleiChanged, panel, [&changes] { ++changes; });

    StainSetup other = stainSession().setup();
    other.thresholds.values = {0.05};
    other.compartment = StainCompartment::CellMean;
    std::string error;
    ASSERT_TRUE(stainSession().setSetup(other, error)) << error;
    EXPECT_EQ(changes, 1);
    const std::shared_ptr<const NucleiMeasurement> kept = stainSession().nuclei();
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, found);
    EXPECT_EQ(stainSession().nucleiPicture(), main->analysedPicture().cacheKey());
    ASSERT_EQ(kept->nuclei.size(), found->nuclei.size());
    const NucleiMeasurement direct =
        MeasureNuclei(ViewOfImage(main->analysedPicture().convertToFormat(QImage::Format_RGB32)), other);
    EXPECT_EQ(kept->tiers, direct.tiers);
    EXPECT_EQ(kept->scored, direct.scored);
    EXPECT_EQ(panel->measurement(), kept.get());
    EXPECT_TRUE(panel->transferButton->isEnabled());
    EXPECT_EQ(panel->transferNuclei(), kMaxNucleusTargets);
}

TEST_F(HematoxylinMethod, SizesShowTheirUnitAndAPictureWithoutAPixelSizeIsSaid)
{
    HematoxylinPanel* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->settingLabel[0]->text(), QString("Background radius (\u00B5m)"));
    EXPECT_EQ(panel->settingLabel[4]->text(), QString("Least area (\u00B5m\u00B2)"));
    EXPECT_EQ(panel->settingLabel[6]->text(), QString("Least hematoxylin"));
    // The drawn picture records no pixel size: the sizes are taken in pixels, and the result says so.
    panel->findButton->click();
    ASSERT_NE(panel->measurement(), nullptr) << panel->resultLabel->text().toStdString();
    EXPECT_TRUE(panel->resultLabel->text().contains("Sizes in pixels")) << panel->resultLabel->text().toStdString();

    NucleusSettings inPixels = DefaultNucleusSettings(NucleusUnit::Pixels);
    panel->showSettings(inPixels);
    EXPECT_EQ(panel->settingLabel[0]->text(), QString("Background radius (px)"));
    EXPECT_EQ(panel->settingEdit[0]->text(), QString("15"));
}
