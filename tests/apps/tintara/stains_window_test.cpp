// The Stains window, Show stain and the Calculate window's Stain tab, on a picture drawn by
// Beer-Lambert from known amounts of hematoxylin and DAB.
#include "ui/stain/stains_window.h"
#include "apps/tintara/stains_install.h"
#include "ui/stain/stain_view.h"

#include "core/stain/stain_setup_file.h"
#include "io/picture/picture_file.h"
#include "io/result_picture/picture_saver.h"
#include "ui/base/stain_session.h"
#include "ui/base/window_factory.h"
#include "ui/base/window_registry.h"
#include "ui/calculation/calculate_links.h"
#include "ui/calculation/calculate_window.h"
#include "ui/calculation/stain_tab.h"
#include "ui/base/picture_box.h"
#include "ui/colour/colour_windows.h"
#include "apps/tintara/calculation_windows_install.h"
#include "ui/main_window/main_window.h"
#include "ui/targets/target_layer.h"
#include "ui/main_window/main_window_sandbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

#include <functional>

using namespace tintara;

namespace {

constexpr StainWhite kGlass{240, 238, 235};

// H-DAB's vectors, unit length.
StainVector hematoxylin() { return Normalised(DefaultStainSet().stains[0].vector); }
StainVector dab() { return Normalised(DefaultStainSet().stains[1].vector); }

QRgb beerLambert(double h, double d)
{
    const StainVector vh = hematoxylin(), vd = dab();
    const double whites[3] = {kGlass.red, kGlass.green, kGlass.blue};
    int c[3];
    for (size_t k = 0; k < 3; ++k)
        c[k] = static_cast<int>(std::lround(whites[k] * std::pow(10.0, -(h * vh[k] + d * vd[k]))));
    return qRgb(c[0], c[1], c[2]);
}

struct Nucleus {
    int x, y;
    double dabAmount;
    int tier; // under 0.2 / 0.4 / 0.6
};
// Six round nuclei of hematoxylin 0.45, their DAB by tier, and a field of DAB alone to pick on.
const std::vector<Nucleus> kNuclei = {{25, 30, 0.05, 0}, {65, 30, 0.30, 1}, {105, 30, 0.50, 2},
                                      {145, 30, 0.80, 3}, {25, 80, 0.30, 1}, {65, 80, 0.0, 0}};
constexpr int kRadius = 9;
const QRect kDabField(110, 62, 80, 50);

QImage stainedPicture()
{
    QImage picture(200, 120, QImage::Format_RGB32);
    picture.fill(beerLambert(0, 0));
    for (const Nucleus& n : kNuclei)
        for (int y = n.y - kRadius; y <= n.y + kRadius; ++y)
            for (int x = n.x - kRadius; x <= n.x + kRadius; ++x)
                if ((x - n.x) * (x - n.x) + (y - n.y) * (y - n.y) <= kRadius * kRadius)
                    picture.setPixel(x, y, beerLambert(0.45, n.dabAmount));
    for (int y = kDabField.top(); y <= kDabField.bottom(); ++y)
        for (int x = kDabField.left(); x <= kDabField.right(); ++x)
            picture.setPixel(x, y, beerLambert(0, 0.6));
    return picture;
}

void resetStainSession()
{
    std::string error;
    stainSession().setSetup(StainSetup{}, error);
    stainSession().setNuclei(nullptr, 0);
    programSession().setTargetStains({});
    stainSession().picture = nullptr;
}

struct Stains : ::testing::Test, tintara::testing::MainWindowSandbox {
    std::unique_ptr<MainWindow> main;

    void SetUp() override
    {
        resetStainSession();
        appState().paths.ProgramPath = dir.path().toStdString();
        appState().ZoomLevel = 4;
        main = std::make_unique<MainWindow>();
        main->hooks.endProgram = [] {};
        main->formLoad();
        InstallCalculateWindows(*main);
        InstallStainsWindow(*main);
        main->show();
        const QString path = dir.filePath("stained.bmp");
        ASSERT_TRUE(WritePictureFile(stainedPicture(), path, PictureFormat::Bmp));
        ASSERT_TRUE(main->OpenPicture(1, true, path.toStdString()));
        ASSERT_EQ(main->analysedPicture().convertToFormat(QImage::Format_RGB32), stainedPicture());
    }
    void TearDown() override
    {
        for (const char* key : {"frmStains", "frmCalculate", "frmViewHTML", "objPnt", "objColor", "frmZoom"})
            delete FindWindowByKey(key);
        main.reset();
        for (const char* key : {"frmStains", "objColor", "objPnt", "frmDiametr", "frmRandom", "frmZoom", "frmCalculate",
                                "frmViewHTML"})
            RegisterWindowMaker(key, nullptr);
        resetStainSession();
    }

    StainsWindow* open()
    {
        main->menuClick("keyStains");
        auto* w = qobject_cast<StainsWindow*>(FindWindowByKey("frmStains"));
        EXPECT_NE(w, nullptr);
        return w;
    }
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->editingFinished();
    }
    static StainVector rowVector(StainsWindow* w, size_t row)
    {
        StainVector v{};
        for (size_t c = 0; c < 3; ++c)
            v[c] = w->vectorEdit[row][c]->text().toDouble();
        return v;
    }
    TargetLayer* layer() const { return main->pictureBox()->findChild<TargetLayer*>(); }
    // A rectangle of picture pixels dragged with the mouse on the picture.
    void drag(const QRect& rect)
    {
        const QPoint a = layer()->toShown(rect.left(), rect.top()).toPoint();
        const QPoint b = layer()->toShown(rect.right(), rect.bottom()).toPoint();
        QTest::mousePress(layer(), Qt::LeftButton, {}, a);
        QTest::mouseMove(layer(), (a + b) / 2);
        QTest::mouseMove(layer(), b);
        QTest::mouseRelease(layer(), Qt::LeftButton, {}, b);
    }
};

} // namespace

TEST_F(Stains, TypedVectorsAreNormalisedAndAppliedOrRefusedNamingTheStainsWithoutLosingThem)
{
    StainsWindow* w = open();
    ASSERT_NE(w, nullptr);
    // Opened from the menu: shown, and asking for nothing.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(ui.openRequests.empty());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(w->windowTitle(), "Tintara, Stains");
    EXPECT_EQ(w->presetBox->currentText(), "H-DAB");
    EXPECT_EQ(w->stainName[0]->text(), "Hematoxylin");
    EXPECT_EQ(w->stainName[1]->text(), "DAB");
    EXPECT_LT(AngleDegrees(rowVector(w, 1), dab()), 1e-3);

    // A vector typed in is normalised once entered and, once applied, measured with.
    type(w->vectorEdit[1][0], "0.3");
    type(w->vectorEdit[1][1], "0,6");
    type(w->vectorEdit[1][2], "0.8");
    EXPECT_EQ(w->vectorEdit[1][0]->text(), "0.3"); // the other fields are not changed under the typing
    emit w->vectorEdit[1][2]->returnPressed();
    const StainVector typed = Normalised({0.3, 0.6, 0.8});
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(w->vectorEdit[1][c]->text().toDouble(), typed[c], 1e-5);
    type(w->vectorEdit[0][0], "1.3"); // hematoxylin made longer: Apply normalises it
    type(w->vectorEdit[0][1], "1.4");
    type(w->vectorEdit[0][2], "0.58");
    ASSERT_TRUE(w->apply());
    EXPECT_LT(AngleDegrees(rowVector(w, 0), hematoxylin()), 1e-3);
    EXPECT_NEAR(VectorLength(rowVector(w, 0)), 1.0, 1e-5);
    EXPECT_LT(AngleDegrees(stainSession().setup().set.stains[1].vector, typed), 1e-3);
    EXPECT_NE(stainSession().setup().set.name, "H-DAB"); // no longer the preset's vectors
    const StainSetup applied = stainSession().setup();

    // DAB typed 2 degrees from hematoxylin: refused with the reason naming both, the setup in
    // use stays, and what was typed is still there to correct.
    const StainVector h = hematoxylin();
    const StainVector near = Normalised({h[0] + 0.02, h[1], h[2] + 0.02});
    ASSERT_LT(AngleDegrees(near, h), 5.0);
    for (size_t c = 0; c < 3; ++c)
        type(w->vectorEdit[1][c], QString::number(near[c], 'g', 8));
    EXPECT_FALSE(w->apply());
    ASSERT_FALSE(ui.messages.empty());
    const std::string reason = ui.messages.back().prompt;
    EXPECT_NE(reason.find("Hematoxylin"), std::string::npos) << reason;
    EXPECT_NE(reason.find("DAB"), std::string::npos) << reason;
    EXPECT_EQ(w->messageLabel->text().toStdString(), reason);
    EXPECT_EQ(stainSession().setup(), applied);
    EXPECT_LT(AngleDegrees(rowVector(w, 1), near), 1e-4);

    // A negative component and a field that holds no number are refused the same way.
    type(w->vectorEdit[1][0], "-0.2");
    EXPECT_FALSE(w->apply());
    type(w->vectorEdit[1][0], "abc");
    EXPECT_FALSE(w->apply());
    EXPECT_NE(ui.messages.back().prompt.find("abc"), std::string::npos);
    EXPECT_EQ(stainSession().setup(), applied);
    EXPECT_EQ(w->vectorEdit[1][0]->text(), "abc");
}

TEST_F(Stains, SaveAndLoadKeepTheWholeSetupInASectionTheBatchToolReads)
{
    StainsWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->choosePreset(2); // H-E-DAB
    ASSERT_EQ(w->stainName[2]->text(), "DAB");
    w->scoredBox->setCurrentIndex(2);
    type(w->vectorEdit[1][0], "0.1"); // an eosin of one's own
    type(w->whiteEdit[0], "250");
    type(w->whiteEdit[1], "245.5");
    type(w->whiteEdit[2], "240");
    w->compartmentBox->setCurrentIndex(2); // cell mean
    w->singleThreshold->setChecked(true);
    type(w->thresholdEdit[0], "0.35");
    StainSetup before;
    std::string error;
    ASSERT_TRUE(w->readSetup(before, error)) << error;

    // The file keeps its other sections.
    const QString path = dir.filePath("setup.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Method]\nName=kept\n");
    }
    ui.saveAnswers.push_back({true, path.toStdString(), 1});
    w->saveButton->click();
    StainSetup read;
    ASSERT_TRUE(ReadStainSetupFile(path.toStdString(), read, error)) << error;
    EXPECT_EQ(read.set.stains.size(), 3u);
    EXPECT_EQ(read.set.scored, 2);
    EXPECT_EQ(read.white, (StainWhite{250, 245.5, 240}));
    EXPECT_EQ(read.compartment, StainCompartment::CellMean);
    EXPECT_EQ(read.thresholds.values, std::vector<double>{0.35});
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("[Method]\nName=kept"));
    }

    // Loaded into a window showing something else, it comes back whole.
    w->choosePreset(0);
    type(w->whiteEdit[0], "200");
    ui.openAnswers.push_back({true, path.toStdString(), 1});
    w->loadButton->click();
    StainSetup after;
    ASSERT_TRUE(w->readSetup(after, error)) << error;
    EXPECT_EQ(after.set.name, before.set.name);
    ASSERT_EQ(after.set.stains.size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(after.set.stains[r].name, before.set.stains[r].name);
        EXPECT_LT(AngleDegrees(after.set.stains[r].vector, before.set.stains[r].vector), 1e-4);
    }
    EXPECT_EQ(after.set.scored, before.set.scored);
    EXPECT_EQ(after.white, before.white);
    EXPECT_EQ(after.compartment, before.compartment);
    EXPECT_EQ(after.thresholds, before.thresholds);

    // A damaged section is refused in words and the fields stay as they were.
    {
        QFile f(dir.filePath("bad.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[STAINS]\nStainSet=H-DAB\nCompartment=halo\n");
    }
    EXPECT_FALSE(w->loadFrom(dir.filePath("bad.ini").toStdString()));
    EXPECT_NE(ui.messages.back().prompt.find("Compartment"), std::string::npos);
    StainSetup still;
    ASSERT_TRUE(w->readSetup(still, error));
    EXPECT_EQ(still.compartment, StainCompartment::CellMean);
}

TEST_F(Stains, PicksAndEstimatesOnTheDraggedPictureWithoutTouchingTheTargets)
{
    StainsWindow* w = open();
    ASSERT_NE(w, nullptr);
    const int targetsBefore = appState().LiveTargets;

    // A rectangle over DAB alone gives DAB's vector.
    type(w->vectorEdit[1][0], "0.5");
    type(w->vectorEdit[1][1], "0.5");
    type(w->vectorEdit[1][2], "0.5");
    w->pickButton[1]->click();
    EXPECT_EQ(w->picking(), StainsWindow::Pick::Stain);
    type(w->whiteEdit[0], QString::number(kGlass.red));
    type(w->whiteEdit[1], QString::number(kGlass.green));
    type(w->whiteEdit[2], QString::number(kGlass.blue));
    drag(kDabField.adjusted(4, 4, -4, -4));
    EXPECT_EQ(w->picking(), StainsWindow::Pick::None);
    EXPECT_LT(AngleDegrees(rowVector(w, 1), dab()), 1.0);

    // The white picked on glass, and estimated from the whole picture.
    w->whitePickButton->click();
    drag(QRect(2, 100, 40, 18));
    EXPECT_EQ(w->whiteEdit[0]->text(), "240");
    EXPECT_EQ(w->whiteEdit[1]->text(), "238");
    EXPECT_EQ(w->whiteEdit[2]->text(), "235");
    for (QLineEdit* e : w->whiteEdit)
        e->setText("1");
    w->whiteEstimateButton->click();
    EXPECT_EQ(w->whiteEdit[0]->text(), "240");

    // The estimate shows its angles to the preset before it is applied.
    w->estimateButton->click();
    ASSERT_TRUE(w->hasEstimate()) << w->messageLabel->text().toStdString();
    EXPECT_TRUE(w->applyEstimateButton->isEnabled());
    EXPECT_TRUE(w->estimateLabel->text().contains("Hematoxylin")) << w->estimateLabel->text().toStdString();
    EXPECT_TRUE(w->estimateLabel->text().contains("\u00B0"));
    EXPECT_EQ(stainSession().setup(), StainSetup{}); // nothing applied yet
    w->applyEstimateButton->click();
    const StainSet& set = stainSession().setup().set;
    EXPECT_LT(AngleDegrees(set.stains[0].vector, hematoxylin()), 3.0);
    EXPECT_LT(AngleDegrees(set.stains[1].vector, dab()), 3.0);

    EXPECT_EQ(appState().LiveTargets, targetsBefore);
}

// While a pick waits for its rectangle the window steps aside: rolled up to its title strip,
// which says what to do, and off the picture; the pick over or given up (Esc in the window, or a
// click without a drag), it is back where and as it was.
TEST_F(Stains, APickLeavesThePictureFreeAndTheWindowComesBackAsItWas)
{
    auto* calc = qobject_cast<CalculateWindow*>(MakeWindow("frmCalculate"));
    ASSERT_NE(calc, nullptr);
    calc->load();
    StainsWindow* w = open();
    ASSERT_NE(w, nullptr);
    const QRect before = w->geometry();
    const QPoint calcAt = calc->pos();
    const QRect picture(layer()->mapToGlobal(QPoint(0, 0)), layer()->size());

    w->whitePickButton->click();
    ASSERT_EQ(w->picking(), StainsWindow::Pick::White);
    EXPECT_TRUE(w->steppedAside());
    EXPECT_FALSE(w->body()->isVisible());
    EXPECT_TRUE(w->titleLabel()->text().contains("drag a rectangle on the picture"));
    EXPECT_LT(w->height(), before.height() / 4);
    EXPECT_FALSE(w->frameGeometry().contains(picture.center()));
    drag(QRect(2, 100, 40, 18));
    EXPECT_FALSE(w->steppedAside());
    EXPECT_EQ(w->geometry(), before);
    EXPECT_TRUE(w->body()->isVisible());
    EXPECT_EQ(w->whiteEdit[0]->text(), "240");

    // Esc in the window gives the pick up; so does a click on the picture without a drag.
    w->pickButton[0]->click();
    ASSERT_TRUE(w->steppedAside());
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->steppedAside());
    EXPECT_EQ(w->picking(), StainsWindow::Pick::None);
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(w->geometry(), before);
    const int targets = appState().LiveTargets;
    w->pickButton[0]->click();
    ASSERT_TRUE(w->steppedAside());
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_FALSE(w->steppedAside());
    EXPECT_EQ(w->picking(), StainsWindow::Pick::None);
    EXPECT_EQ(appState().LiveTargets, targets); // the click placed no target
    EXPECT_EQ(w->geometry(), before);
    // Rolling up and back is no growth that pushes the other windows away.
    QCoreApplication::processEvents();
    EXPECT_EQ(calc->pos(), calcAt);
}

// A white picked on tissue is no white to measure against: the window asks before taking it,
// Enter (No) keeps the white there was.
TEST_F(Stains, AWhitePickedOnTissueIsQuestioned)
{
    StainsWindow* w = open();
    ASSERT_NE(w, nullptr);
    const QString kept = w->whiteEdit[0]->text();
    ui.answers = {false};
    w->whitePickButton->click();
    drag(kDabField.adjusted(4, 4, -4, -4));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(ui.questions[0].enterMeansNo);
    EXPECT_NE(ui.questions[0].prompt.find("too dark for bare glass"), std::string::npos) << ui.questions[0].prompt;
    EXPECT_EQ(w->whiteEdit[0]->text(), kept);
    ui.answers = {true};
    w->whitePickButton->click();
    drag(kDabField.adjusted(4, 4, -4, -4));
    EXPECT_NE(w->whiteEdit[0]->text(), kept);
    EXPECT_LT(w->whiteEdit[2]->text().toDouble(), kGlassLeast);
    // Glass is taken without a word.
    w->whitePickButton->click();
    drag(QRect(2, 100, 40, 18));
    EXPECT_EQ(ui.questions.size(), 2u);
    EXPECT_EQ(w->whiteEdit[0]->text(), "240");
}

TEST_F(Stains, ShowStainDrawsOneStainAndPutsThePictureBackExactly)
{
    StainSetup glass;
    glass.white = kGlass;
    std::string error;
    ASSERT_TRUE(stainSession().setSetup(glass, error)) << error;
    const QImage shownBefore = main->pictureBox()->image();
    const QImage analysed = main->analysedPicture().copy();
    StainView* view = stainViewOf(*main);
    ASSERT_NE(view, nullptr);

    // From the menu: the scored stain, DAB, while no Stains window is open.
    main->menuClick("keyShowStain");
    ASSERT_TRUE(view->shown());
    EXPECT_EQ(view->row(), 1);
    const QImage dabOnly = main->pictureBox()->image();
    // Within `steps` of each channel (one by default; a dark pixel's bytes hold its amounts less finely).
    auto near = [](QRgb a, QRgb b, int steps = 1) {
        return std::abs(qRed(a) - qRed(b)) <= steps && std::abs(qGreen(a) - qGreen(b)) <= steps &&
               std::abs(qBlue(a) - qBlue(b)) <= steps;
    };
    const QRgb glassColour = beerLambert(0, 0);
    // A nucleus without DAB becomes glass, the DAB field keeps its colour, glass stays glass.
    EXPECT_TRUE(near(dabOnly.pixel(65, 80), glassColour));
    EXPECT_FALSE(near(stainedPicture().pixel(65, 80), glassColour));
    EXPECT_TRUE(near(dabOnly.pixel(150, 90), beerLambert(0, 0.6)));
    EXPECT_TRUE(near(dabOnly.pixel(2, 2), glassColour));
    EXPECT_TRUE(near(dabOnly.pixel(145, 30), beerLambert(0, 0.8)));
    EXPECT_EQ(main->analysedPicture(), analysed);

    main->menuClick("keyShowStain");
    EXPECT_FALSE(view->shown());
    EXPECT_EQ(main->pictureBox()->image(), shownBefore);

    // From the window: hematoxylin, which leaves the DAB field as glass; the button follows.
    StainsWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->showBox->setCurrentIndex(0);
    w->showButton->click();
    ASSERT_TRUE(view->shown());
    EXPECT_TRUE(near(main->pictureBox()->image().pixel(150, 90), glassColour));
    EXPECT_TRUE(near(main->pictureBox()->image().pixel(145, 30), beerLambert(0.45, 0), 3));
    EXPECT_EQ(main->analysedPicture(), analysed);
    main->menuClick("keyShowStain");
    EXPECT_FALSE(w->showButton->isChecked());
    EXPECT_EQ(main->pictureBox()->image(), shownBefore);

    // Saving while a stain is shown saves the picture itself, and the view is gone.
    w->showButton->click();
    ASSERT_TRUE(view->shown());
    const QString saved = dir.filePath("saved.bmp");
    ui.saveAnswers.push_back({true, saved.toStdString(), 1});
    main->SaveWorkFile(kSavePlain);
    EXPECT_FALSE(view->shown());
    EXPECT_FALSE(w->showButton->isChecked());
    EXPECT_EQ(main->pictureBox()->image(), shownBefore);
    ASSERT_TRUE(QFile::exists(saved)) << (ui.messages.empty() ? std::string() : ui.messages.back().prompt);
    EXPECT_EQ(QImage(saved).convertToFormat(QImage::Format_RGB32), stainedPicture());
}

TEST_F(Stains, StainTabShowsTheCoresScoresOfTheTargets)
{
    for (const Nucleus& n : kNuclei)
        programSession().addTargets({{static_cast<double>(n.x), static_cast<double>(n.y)}});
    ASSERT_EQ(appState().LiveTargets, static_cast<int>(kNuclei.size()));
    ShowWindowByKey("frmCalculate", kSwShow);
    auto* calc = qobject_cast<CalculateWindow*>(FindWindowByKey("frmCalculate"));
    if (!calc) {
        calc = qobject_cast<CalculateWindow*>(MakeWindow("frmCalculate"));
        ASSERT_NE(calc, nullptr);
        calc->load();
    }
    ASSERT_NE(calc->stainTab, nullptr);
    bool tabFound = false;
    for (int i = 0; i < calc->paneTabs->count(); ++i)
        tabFound = tabFound || calc->paneTabs->tabText(i).trimmed() == "Stain";
    EXPECT_TRUE(tabFound);
    calc->showPane(4);
    EXPECT_EQ(calc->paneShown(), 4);

    StainTab* tab = calc->stainTab;
    tab->measureButton->click();
    ASSERT_TRUE(tab->targets().ok) << tab->noteLabel->text().toStdString();

    // What the core gives for the same circles on the same picture.
    std::vector<TargetCircle> circles;
    const TargetTable& table = main->targets().table();
    for (int i = 1; i <= table.slotCount(); ++i)
        if (table.isVisible(i))
            circles.push_back({table.slot(i).top, table.slot(i).left, static_cast<int>(table.slot(i).size)});
    const QImage picture = main->analysedPicture();
    const TargetsMeasurement core = MeasureTargets(ViewOfImage(picture), circles, StainSetup{});
    ASSERT_TRUE(core.ok);
    EXPECT_EQ(core.scores.tiers, (std::array<int, 4>{2, 2, 1, 1})); // as drawn
    EXPECT_EQ(tab->targets().tiers, core.tiers);

    auto cell = [&](int row) { return tab->cells[static_cast<size_t>(row)][0]->text(); };
    EXPECT_EQ(cell(0), "6");
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(cell(1 + t), QString::number(core.scores.tiers[static_cast<size_t>(t)]));
    EXPECT_EQ(cell(5), QString::number(core.scores.positivePercent, 'f', 1) + " %");
    EXPECT_EQ(cell(5), "66.7 %");
    EXPECT_EQ(cell(6), "116.7");
    EXPECT_EQ(cell(7), QString("%1 (%2 + %3)").arg(core.scores.allred).arg(core.scores.allredProportion).arg(core.scores.allredIntensity));

    // The annotated picture's legend gains the tiers and the H-score.
    ASSERT_TRUE(main->hooks.stainLegend);
    EXPECT_EQ(main->hooks.stainLegend(),
              (std::vector<std::string>{"DAB (nucleus), 6 targets", "neg 2, 1+ 2, 2+ 1, 3+ 1", "H-score 116.7, positive 66.7 %"}));

    // The marks take the tiers' colours; a change of the targets takes them away.
    EXPECT_EQ(stainSession().tiers(), core.tiers);
    programSession().addTargets({{180, 10}});
    EXPECT_TRUE(stainSession().tiers().empty());
    EXPECT_TRUE(main->hooks.stainLegend().empty());
    EXPECT_EQ(cell(0), "-");

    // A new threshold measures again at once.
    tab->measureButton->click();
    StainSetup higher;
    higher.thresholds.values = {0.4, 0.6, 0.9};
    std::string error;
    ASSERT_TRUE(stainSession().setSetup(higher, error)) << error;
    EXPECT_EQ(cell(1), "5"); // the two 1+ and the glass target fall to negative
}

TEST_F(Stains, TheTargetsTiersGoWithTheTargetsWhenTheCalculateWindowIsClosed)
{
    // The tiers and the legend describe the targets they were measured on: with the window that
    // measured them closed, a change of the targets still takes them from the marks and from the
    // annotated picture's legend.
    for (const Nucleus& n : kNuclei)
        programSession().addTargets({{static_cast<double>(n.x), static_cast<double>(n.y)}});
    ShowWindowByKey("frmCalculate", kSwShow);
    auto* calc = qobject_cast<CalculateWindow*>(FindWindowByKey("frmCalculate"));
    if (!calc) {
        calc = qobject_cast<CalculateWindow*>(MakeWindow("frmCalculate"));
        ASSERT_NE(calc, nullptr);
        calc->load();
    }
    calc->stainTab->measureButton->click();
    ASSERT_TRUE(calc->stainTab->targets().ok);
    ASSERT_EQ(stainSession().tiers().size(), kNuclei.size());
    ASSERT_FALSE(main->hooks.stainLegend().empty());
    delete calc;
    ASSERT_EQ(FindWindowByKey("frmCalculate"), nullptr);
    programSession().addTargets({{180, 10}});
    EXPECT_TRUE(stainSession().tiers().empty());
    EXPECT_TRUE(main->hooks.stainLegend().empty());

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a target added", [] { programSession().addTargets({{190, 20}}); }},
        {"the results cleared", [] { programSession().clearResults(); }},
        {"the picture replaced", [] { programSession().pictureReplaced(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        programSession().setTargetStains({{1, 2}, {0, 3}, {"DAB (nucleus), 2 targets"}});
        change.make();
        EXPECT_TRUE(stainSession().tiers().empty());
        EXPECT_TRUE(stainSession().tierSlots().empty());
        EXPECT_TRUE(main->hooks.stainLegend().empty());
    }
}

// With one threshold a stain is only negative or positive: the tab gives the positive share and
// no H-score or Allred score, which grade the intensity of the positives.
TEST_F(Stains, OneThresholdGivesThePositiveShareAndNoIntensityGrades)
{
    StainSetup one;
    one.thresholds.values = {0.25};
    std::string error;
    ASSERT_TRUE(stainSession().setSetup(one, error)) << error;
    for (const Nucleus& n : kNuclei)
        programSession().addTargets({{static_cast<double>(n.x), static_cast<double>(n.y)}});
    auto* calc = qobject_cast<CalculateWindow*>(MakeWindow("frmCalculate"));
    ASSERT_NE(calc, nullptr);
    calc->load();
    StainTab* tab = calc->stainTab;
    tab->measureButton->click();
    ASSERT_TRUE(tab->targets().ok) << tab->noteLabel->text().toStdString();
    auto cell = [&](int row) { return tab->cells[static_cast<size_t>(row)][0]->text(); };
    EXPECT_EQ(tab->rowNames[2]->text(), "Positive (0.25 and above)");
    EXPECT_EQ(cell(5), "66.7 %"); // 1+, 2+ and 3+ of the drawing are above 0.25
    EXPECT_EQ(cell(6), "-");
    EXPECT_EQ(cell(7), "-");
    EXPECT_EQ(tab->rowNames[6]->text(), "H-score (needs three thresholds)");
    EXPECT_EQ(tab->rowNames[7]->text(), "Allred (needs three thresholds)");
    // Three thresholds again: both come back.
    ASSERT_TRUE(stainSession().setSetup(StainSetup{}, error));
    EXPECT_NE(cell(6), "-");
    EXPECT_EQ(tab->rowNames[6]->text(), "H-score");
}

TEST_F(Stains, StainTabSaysWhenTheWhiteIsNotTheGlass)
{
    for (const Nucleus& n : kNuclei)
        programSession().addTargets({{static_cast<double>(n.x), static_cast<double>(n.y)}});
    ShowWindowByKey("frmCalculate", kSwShow);
    auto* calc = qobject_cast<CalculateWindow*>(FindWindowByKey("frmCalculate"));
    if (!calc) {
        calc = qobject_cast<CalculateWindow*>(MakeWindow("frmCalculate"));
        ASSERT_NE(calc, nullptr);
        calc->load();
    }
    StainTab* tab = calc->stainTab;
    // A yellowish white, far from the picture's glass.
    StainSetup yellow;
    yellow.white = {250, 232, 206};
    std::string error;
    ASSERT_TRUE(stainSession().setSetup(yellow, error)) << error;
    tab->measureButton->click();
    const std::string note = tab->noteLabel->text().toStdString();
    EXPECT_NE(note.find("The glass of the picture is " + std::to_string(static_cast<int>(kGlass.red))), std::string::npos)
        << note;
    EXPECT_NE(note.find("but the white used is 250,232,206"), std::string::npos) << note;
    EXPECT_NE(note.find("From each picture"), std::string::npos) << note;

    StainSetup glass;
    glass.white = kGlass;
    ASSERT_TRUE(stainSession().setSetup(glass, error)) << error;
    tab->measureButton->click();
    EXPECT_EQ(tab->noteLabel->text().toStdString().find("The glass"), std::string::npos)
        << tab->noteLabel->text().toStdString();
}

// A target on a nucleus found takes that nucleus's tier whatever its circle's size; a target on
// glass is measured on its circle; the tab says which.
TEST_F(Stains, TargetsOnNucleiFoundTakeTheirTiersWhateverTheDiameter)
{
    const QImage picture = main->analysedPicture();
    auto found = std::make_shared<NucleiMeasurement>(
        MeasureNuclei(ViewOfImage(picture.convertToFormat(QImage::Format_RGB32)), StainSetup{}));
    ASSERT_TRUE(found->ok) << found->error;
    ASSERT_EQ(found->nuclei.size(), kNuclei.size());
    stainSession().setNuclei(found, picture.cacheKey());
    auto* calc = qobject_cast<CalculateWindow*>(MakeWindow("frmCalculate"));
    ASSERT_NE(calc, nullptr);
    calc->load();
    StainTab* tab = calc->stainTab;

    std::vector<int> tiersAt[2];
    const int diameters[2] = {8, 16};
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(diameters[d]);
        programSession().clearTargets();
        programSession().setDiameter(diameters[d]);
        for (const Nucleus& n : kNuclei)
            programSession().addTargets({{static_cast<double>(n.x), static_cast<double>(n.y)}});
        tab->measureButton->click();
        ASSERT_TRUE(tab->targets().ok) << tab->noteLabel->text().toStdString();
        tiersAt[d] = tab->targets().tiers;
        ASSERT_EQ(tiersAt[d].size(), kNuclei.size());
        for (size_t k = 0; k < kNuclei.size(); ++k) {
            const int nucleus = tab->targets().nucleus[k];
            ASSERT_GE(nucleus, 0) << k;
            EXPECT_EQ(tiersAt[d][k], found->tiers[static_cast<size_t>(nucleus)]) << k;
        }
        EXPECT_TRUE(tab->noteLabel->text().contains("each takes the measurement of the nucleus found under it"))
            << tab->noteLabel->text().toStdString();
    }
    EXPECT_EQ(tiersAt[0], tiersAt[1]);

    // One more target on the DAB field, where no nucleus is: measured on its circle, and said.
    programSession().addTargets({{150, 90}});
    tab->measureButton->click();
    ASSERT_TRUE(tab->targets().ok);
    EXPECT_EQ(tab->targets().nucleus.back(), -1);
    EXPECT_GE(tab->targets().tiers.back(), 2); // DAB 0.6 on its circle
    EXPECT_TRUE(tab->noteLabel->text().contains("6 take the measurement of the nucleus found under them; 1 on no "
                                                "nucleus are measured on their circles"))
        << tab->noteLabel->text().toStdString();
}
