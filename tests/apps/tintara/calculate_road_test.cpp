// One analysis the whole way through the windows: a picture, targets placed by hand, readers
// taken on the Sort methods window, the Calculate window's counts, marks, score and result files,
// and the saved result picture; the command-line analysis of the same input gives the same files.
#include "core/analysis/batch_analysis.h"
#include "core/colour/calculation_result.h"
#include "core/colour/sort_window_model.h"
#include "core/colour/type_looks.h"
#include "ui/calculation/calculate_links.h"
#include "apps/tintara/calculation_windows_install.h"
#include "ui/colour/colour_windows.h"
#include "support/colour_window_lookup.h"
#include "ui/calculation/calculate_window.h"
#include "ui/colour/sort_methods_window.h"
#include "ui/colour/colour_map_window.h"
#include "apps/tintara/target_windows_install.h"
#include "ui/calculation/text_pane.h"
#include "core/picture/pixel_buffer.h"
#include "io/picture/pixel_buffer_image.h"
#include "io/picture/picture_file.h"
#include "ui/main_window/main_window.h"
#include "ui/base/picture_box.h"
#include "ui/targets/target_layer.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "ui/base/caption_drag.h"
#include "ui/base/tool_window.h"
#include "ui/base/window_registry.h"
#include "ui/base/window_factory.h"
#include "ui/base/versolin_fixture.h"
#include "ui/main_window/main_window_sandbox.h"
#include "io/program/program_services.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tintara;

namespace {

constexpr QRgb kRedA = qRgb(200, 30, 30);
constexpr QRgb kRedB = qRgb(190, 40, 40);
constexpr QRgb kBlue = qRgb(30, 30, 200);
constexpr QRgb kGreen = qRgb(90, 160, 60);

ColorValue colourOf(QRgb c) { return rgbColor(qRed(c), qGreen(c), qBlue(c)); }

// Four bands of flat colour, so every target samples exactly its band's colour.
QImage bands()
{
    QImage picture(240, 120, QImage::Format_RGB32);
    const QRgb band[4] = {kRedA, kRedB, kBlue, kGreen};
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 240; ++x)
            picture.setPixel(x, y, band[x / 60]);
    return picture;
}

// Below the legend and remark boxes of the saved picture.
const std::vector<TargetCentre> kCentres = {{30, 100}, {90, 100}, {150, 100}, {210, 100}, {15, 100}};

// Something the user does to the targets, for the tests of what follows the targets.
struct TargetChange {
    const char* what;
    std::function<void()> run;
};

struct CalculateRoad : VersolinRegistryTest, tintara::testing::MainWindowSandbox {
    std::unique_ptr<MainWindow> w;

    void SetUp() override
    {
        VersolinRegistryTest::SetUp();
        appState().paths.ProgramPath = dir.path().toStdString();
        appState().ZoomLevel = 4;
        w = std::make_unique<MainWindow>();
        InstallTargetWindows(*w);
        InstallCalculateWindows(*w);
        w->hooks.endProgram = [] {};
        w->formLoad();
        w->show();
        const QString path = dir.filePath("bands.bmp");
        ASSERT_TRUE(WritePictureFile(bands(), path, PictureFormat::Bmp));
        ASSERT_TRUE(w->OpenPicture(1, true, path.toStdString()));
    }
    void TearDown() override
    {
        for (const char* key : {"frmCalculate", "frmViewHTML", "objPnt", "objColor", "frmZoom"})
            delete FindWindowByKey(key);
        w.reset();
        for (const char* key : {"objColor", "objPnt", "frmDiametr", "frmRandom", "frmZoom", "frmCalculate", "frmViewHTML"})
            RegisterWindowMaker(key, nullptr);
        VersolinRegistryTest::TearDown();
    }

    TargetLayer* layer() const { return w->pictureBox()->findChild<TargetLayer*>(); }

    // Targets by hand, method " Red ", type 1 from the two reds and type 2 from the blue.
    void prepare()
    {
        w->toolButton(4)->click();
        ASSERT_NE(sortMethodsWindow(), nullptr);
        for (const TargetCentre& c : kCentres)
            QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(static_cast<int>(c.x), static_cast<int>(c.y)));
        ASSERT_EQ(appState().LiveTargets, 5);
        SortMethodsWindow& sort = *sortMethodsWindow();
        sort.selectMethod(3);
        ASSERT_EQ(appState().SortMethod, 3);
        sort.SelectType(0);
        sort.setChosen(colourOf(kRedA), 1);
        sort.TakeChosenAsReader(kLeftReader);
        sort.setChosen(colourOf(kRedB), 2);
        sort.TakeChosenAsReader(kRightReader);
        sort.setChosen(colourOf(kBlue), 3);
        sort.TakeChosenAsReader(kLeftReader);
        sort.TakeChosenAsReader(kRightReader);
    }

    std::string tempFile(const char* name) const { return ReadWholeFile(dir.filePath(name).toStdString()); }

    static void expectSameInput(const CalculationInput& windows, const CalculationInput& batch)
    {
        EXPECT_EQ(windows.method, batch.method);
        EXPECT_EQ(windows.diameter, batch.diameter);
        EXPECT_EQ(windows.liveTargets, batch.liveTargets);
        EXPECT_EQ(windows.visible, batch.visible);
        ASSERT_EQ(windows.targets.size(), batch.targets.size());
        for (size_t i = 0; i < windows.targets.size(); ++i) {
            EXPECT_EQ(windows.targets[i].left, batch.targets[i].left) << "target " << i;
            EXPECT_EQ(windows.targets[i].top, batch.targets[i].top) << "target " << i;
            EXPECT_EQ(windows.targets[i].colour, batch.targets[i].colour) << "target " << i;
        }
        EXPECT_EQ(windows.readers.left, batch.readers.left);
        EXPECT_EQ(windows.readers.right, batch.readers.right);
    }
    void expectResultsGoWith(const std::vector<TargetChange>& changes);
};

} // namespace

TEST_F(CalculateRoad, PictureTargetsReadersCalculateAndTheSavedResult)
{
    prepare();
    ASSERT_TRUE(w->toolButton(10)->isEnabled());
    w->toolButton(10)->click();
    CalculateWindow* calc = FindCalculateWindow();
    ASSERT_NE(calc, nullptr);
    ASSERT_NE(calc->resultPane->host(), nullptr) << "the Versolin control should be hosted";
    EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();

    // Counts: three reds, one blue, the green one unclassified.
    EXPECT_TRUE(calc->resultsShown);
    EXPECT_EQ(calc->countLabels[0]->text(), "3");
    EXPECT_EQ(calc->countLabels[1]->text(), "1");
    EXPECT_EQ(calc->countLabels[6]->text(), "1");
    EXPECT_EQ(calc->countedTargetsLabel->text(), "4");
    EXPECT_EQ(calc->allTargetsLabel->text(), "5");
    EXPECT_EQ(calc->methodLabel->text().trimmed(), "Red");
    EXPECT_EQ(appState().TypeCounts[0], 3);

    // Marks on the main picture, centred on their targets, and on the colour map.
    const ResultMarks& marks = w->targets().marks();
    ASSERT_EQ(marks.of(0).size(), 3u);
    ASSERT_EQ(marks.of(1).size(), 1u);
    ASSERT_EQ(marks.of(6).size(), 1u);
    EXPECT_DOUBLE_EQ(marks.of(1)[0].left + kResultMarkSize / 2.0, 150);
    EXPECT_DOUBLE_EQ(marks.of(6)[0].top + kResultMarkSize / 2.0, 100);
    EXPECT_EQ(marks.of(0)[0].fill, 255);
    ASSERT_NE(colourMapWindow(), nullptr);
    EXPECT_EQ(colourMapWindow()->mapPicture->typeMarks.size(), 5u);

    // Both result files in the temporary folder, and the result pane shows the first.
    const std::string results = tempFile(kResultsFileName);
    EXPECT_EQ(results, " T1\tT2\tT3\tT4\tT5\tT6\r\n  3\t1\t0\t0\t0\t0\r\n  75%\t25%\t0%\t0%\t0%\t0%\r\n"
                       "           \r\n Calculate :\t4\t UnCalc.:\t      1\r\n T o t a l   : \t5\r\n");
    EXPECT_TRUE(calc->resultPane->text().startsWith(" T1\tT2"));

    // Score setting: type 1 positive with weight 1, type 2 weight 3; the score follows at once.
    calc->showPane(3);
    if (calc->scoreSigns[0]->text() != "+")
        calc->onSignDoubleClick(0);
    calc->scoreWeights[0]->setText("1");
    calc->onWeightEdited(0);
    calc->scoreWeights[1]->setText("123");
    calc->onWeightEdited(1);
    EXPECT_EQ(calc->scoreWeights[1]->text(), "12");
    calc->scoreWeights[1]->setText("3");
    calc->onWeightEdited(1);
    EXPECT_EQ(tempFile(kHistoscoreFileName), " Positive:\t75%\r\n Score   :\t150\r\n");
    EXPECT_EQ(calc->scorePane->text(), " Positive:\t75%\n Score   :\t150\n");
    EXPECT_EQ(store.dia("cdHistoscoreTPlus_0"), "+");
    EXPECT_EQ(store.dia("cdHistoscoreTNom_1"), "3");
    EXPECT_EQ(sortMethodsWindow()->model().scoreLabel(3).substr(0, 2), "+~");

    // The command-line analysis of the same picture, targets and readers writes the same files.
    PixelBuffer pixels;
    ASSERT_TRUE(BufferFromImage(bands(), pixels));
    PictureAnalysis batch;
    AnalysePicture(pixels, kCentres, 12, sortMethodsWindow()->model().setupOfReaders(), batch);
    ASSERT_TRUE(batch.ok) << batch.error;
    EXPECT_EQ(batch.resultsText, results);
    EXPECT_EQ(batch.histoscoreText, tempFile(kHistoscoreFileName));
    // Both counted through an analysis session: the windows on the program's, the command line on
    // its own, and the two were handed the same targets, colours, readers and settings.
    expectSameInput(programSession().lastInput(), batch.session().lastInput());

    // A hidden type leaves the total and the screen, the written counts stay.
    calc->visibleBoxes[1]->click();
    EXPECT_EQ(calc->countedTargetsLabel->text(), "3");
    EXPECT_FALSE(w->targets().marks().shown(1));

    // "Save result file": the picture with marks, numbers and the legend of counts.
    calc->remarkPane->setText("cells of the left bands");
    const QString saved = dir.filePath("result.bmp");
    ui.saveAnswers.push_back({true, saved.toStdString(), 1});
    calc->saveButton->click();
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(store.dia("cdRichTextBoxSetting"), "cells of the left bands");
    const QImage picture(saved);
    ASSERT_FALSE(picture.isNull());
    // The legend's seven marks in a row, wherever it was placed to leave the targets visible.
    const auto legendAt = [&picture](int x, int y) {
        for (int t = 0; t < 7; ++t) {
            const ColorValue fill = kTypeFillColours[static_cast<size_t>(t)];
            if (x + 30 * t >= picture.width() || picture.pixel(x + 30 * t, y) != qRgb(redOf(fill), greenOf(fill), blueOf(fill)))
                return false;
        }
        return true;
    };
    bool legend = false;
    for (int y = 0; y < picture.height() && !legend; ++y)
        for (int x = 0; x < picture.width() && !legend; ++x)
            legend = legendAt(x, y);
    EXPECT_TRUE(legend);
    EXPECT_EQ(picture.pixel(150, 100), qRgb(0, 0, 255)); // the blue target's mark
    EXPECT_EQ(picture.pixel(210, 100), qRgb(255, 255, 255)); // the unclassified one
    // The display itself keeps no annotation.
    EXPECT_EQ(w->displayedPicture().pixel(18, 35), kRedA);

    // Clear: no marks, counts 0, and the main window no longer asks before a new picture.
    calc->clearButton->click();
    EXPECT_FALSE(calc->resultsShown);
    EXPECT_TRUE(w->targets().marks().empty());
    EXPECT_EQ(calc->countLabels[0]->text(), "0");
    EXPECT_EQ(calc->resultPane->text(), "");
    EXPECT_FALSE(programSession().hasResults());
}

TEST_F(CalculateRoad, UncountedUnclassifiedTypeShowsTheDifference)
{
    prepare();
    w->toolButton(10)->click();
    CalculateWindow* calc = FindCalculateWindow();
    ASSERT_NE(calc, nullptr);
    calc->visibleBoxes[6]->setChecked(false);
    calc->calculateButton->click();
    EXPECT_EQ(calc->countLabels[6]->text(), "0 (1)");
    EXPECT_TRUE(w->targets().marks().of(6).empty());
    EXPECT_TRUE(programSession().hasResults());

    // Another method's score label is its own; the store keeps the last one edited.
    calc->onSignDoubleClick(2);
    const std::string sign = calc->scoreSigns[2]->text().toStdString();
    sortMethodsWindow()->selectMethod(9);
    calc->BuildScore();
    EXPECT_EQ(calc->scoreSigns[2]->text(), "-");
    sortMethodsWindow()->selectMethod(3);
    calc->BuildScore();
    EXPECT_EQ(calc->scoreSigns[2]->text().toStdString(), sign);
    EXPECT_EQ(store.dia("cdHistoscoreTPlus_2"), sign);
}

TEST_F(CalculateRoad, NoMethodNoCalculation)
{
    w->toolButton(4)->click();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(30, 100));
    auto* calc = new CalculateWindow(programSession());
    calc->load();
    EXPECT_FALSE(calc->resultsShown);
    EXPECT_EQ(calc->methodLabel->text(), "Unsort");
    EXPECT_EQ(calc->countLabels[0]->text(), "0");
}

// Whatever changes the targets, the counts and marks of the calculation before it go: the
// Calculate window shows no count for targets that are gone, the colour map no result mark,
// and the total follows the targets that are there.
void CalculateRoad::expectResultsGoWith(const std::vector<TargetChange>& changes)
{
    prepare();
    for (const TargetChange& change : changes) {
        SCOPED_TRACE(change.what);
        w->toolButton(10)->click();
        CalculateWindow* calc = FindCalculateWindow();
        ASSERT_NE(calc, nullptr);
        if (!calc->resultsShown)
            calc->calculateButton->click();
        ASSERT_TRUE(calc->resultsShown);
        ASSERT_NE(calc->countLabels[0]->text(), "0");
        ASSERT_FALSE(colourMapWindow()->mapPicture->typeMarks.empty());

        change.run();
        EXPECT_FALSE(calc->resultsShown);
        for (const QLabel* count : calc->countLabels)
            EXPECT_EQ(count->text(), "0");
        EXPECT_EQ(calc->countedTargetsLabel->text(), "0");
        EXPECT_EQ(calc->allTargetsLabel->text(), QString::number(appState().LiveTargets));
        EXPECT_TRUE(w->targets().marks().empty());
        EXPECT_TRUE(colourMapWindow()->mapPicture->typeMarks.empty());
        // Only what is shown goes: no file of the user's is deleted by a change of the targets.
        EXPECT_TRUE(QFile::exists(dir.filePath(kResultsFileName)));
    }
}

TEST_F(CalculateRoad, CountsAndMarksGoWhenTargetsComeMoveOrGo)
{
    expectResultsGoWith({
        {"a detected target transferred", [&] {
             programSession().addTargets({{100, 40}});
         }},
        {"a target inserted", [&] { QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(60, 20)); }},
        {"a target moved", [&] {
             QTest::mousePress(layer(), Qt::RightButton, {}, QPoint(30, 100));
             QTest::mouseRelease(layer(), Qt::RightButton, {}, QPoint(150, 60));
         }},
        {"clear all targets", [&] {
             ui.answers = {true};
             w->toolButton(12)->click();
         }},
    });
}

TEST_F(CalculateRoad, CountsAndMarksGoWithAnotherPicture)
{
    const QString other = dir.filePath("other.bmp");
    ASSERT_TRUE(WritePictureFile(bands(), other, PictureFormat::Bmp));
    expectResultsGoWith({{"another picture", [&] { ASSERT_TRUE(w->OpenPicture(1, true, other.toStdString())); }}});
}

// The same analysis a second time after clearing all targets: new targets, the readers taken
// again, and the counts are those of the first time (the readers on view are the ones that
// count).
TEST_F(CalculateRoad, ASecondCountAfterClearingAllTargets)
{
    prepare();
    w->toolButton(10)->click();
    CalculateWindow* calc = FindCalculateWindow();
    ASSERT_NE(calc, nullptr);
    ASSERT_EQ(calc->countLabels[0]->text(), "3");
    ui.answers = {true};
    w->toolButton(12)->click();
    ASSERT_EQ(appState().LiveTargets, 0);
    prepare();
    calc->calculateButton->click();
    EXPECT_EQ(calc->countLabels[0]->text(), "3");
    EXPECT_EQ(calc->countLabels[1]->text(), "1");
    EXPECT_EQ(calc->countLabels[6]->text(), "1");
}

TEST_F(CalculateRoad, NamedAndColouredTypesOnMarksCaptionsAndTheSavedLegend)
{
    struct Unset {
        ~Unset() { SetTypeLooks({}); }
    } unset;
    const ColorValue brown = rgbColor(120, 60, 20);
    TypeLooks looks;
    looks.names[0] = "strong red";
    looks.colours[0] = brown;
    SetTypeLooks(looks);
    prepare();
    w->toolButton(10)->click();
    CalculateWindow* calc = FindCalculateWindow();
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->countLabels[0]->text(), "3");

    // The caption names the type, its swatch and its marks take its colour; others stay.
    EXPECT_EQ(calc->typeNumberLabels[0]->text(), "1. strong red");
    EXPECT_EQ(calc->typeNumberLabels[1]->text(), "2.");
    EXPECT_EQ(calc->typeSwatches[0]->palette().color(QPalette::Window), QColor(120, 60, 20));
    EXPECT_EQ(calc->typeSwatches[1]->palette().color(QPalette::Window), QColor(0, 0, 255));
    ASSERT_FALSE(w->targets().marks().of(0).empty());
    for (const ResultMark& mark : w->targets().marks().of(0))
        EXPECT_EQ(mark.fill, brown);
    EXPECT_EQ(w->targets().marks().of(1).front().fill, StandardMarkFill(1));

    // The saved picture: the marks in the colour, and a legend line "1. strong red" with its mark.
    const QString saved = dir.filePath("named.bmp");
    ui.saveAnswers.push_back({true, saved.toStdString(), 1});
    calc->saveButton->click();
    const QImage picture(saved);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixel(30, 100), qRgb(120, 60, 20));
    EXPECT_EQ(picture.pixel(150, 100), qRgb(0, 0, 255));
    // The legend's row and the named line below it: two marks of the colour 30 pixels apart
    // across, and one straight below the first.
    bool row = false, line = false;
    for (int y = 0; y + 20 < picture.height() && !row; ++y)
        for (int x = 0; x + 30 < picture.width() && !row; ++x)
            if (picture.pixel(x, y) == qRgb(120, 60, 20) && picture.pixel(x + 30, y) == qRgb(0, 0, 255) &&
                picture.pixel(x + 60, y) == qRgb(0, 255, 0)) {
                row = true;
                line = picture.pixel(x, y + 19) == qRgb(120, 60, 20);
            }
    EXPECT_TRUE(row);
    EXPECT_TRUE(line);
}

// A click meant for something else must not lose the counts: a target inserted by hand at the
// limit of 238 is refused with a word and leaves the counts, and a result file is not saved
// without results unless the user says so (Enter saying no).
TEST_F(CalculateRoad, TheLimitAndASaveWithoutResultsNeverLoseOrFakeACountSilently)
{
    prepare();
    std::vector<AnalysisSession::Point> more;
    for (int k = 0; static_cast<int>(more.size()) < kMaxTargets - 5; ++k)
        more.push_back({8.0 + 14 * (k % 17), 6.0 + 8 * (k / 17)});
    ASSERT_EQ(programSession().addTargets(more).added, kMaxTargets - 5);
    w->toolButton(10)->click();
    CalculateWindow* calc = FindCalculateWindow();
    ASSERT_NE(calc, nullptr);
    ASSERT_TRUE(calc->resultsShown);
    const QString counted = calc->countedTargetsLabel->text();
    const size_t marks = w->targets().marks().of(0).size();
    ASSERT_GT(marks, 0u);

    w->toolButton(2)->click(); // insert and move, the resting mode
    ui.notices.clear();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(61, 23));
    EXPECT_EQ(appState().LiveTargets, kMaxTargets);
    EXPECT_EQ(appState().TargetSlots, kMaxTargets);
    ASSERT_EQ(ui.noticePrompts(), std::vector<std::string>{kTargetLimitNotice});
    EXPECT_TRUE(programSession().hasResults());
    EXPECT_TRUE(calc->resultsShown);
    EXPECT_EQ(calc->countedTargetsLabel->text(), counted);
    EXPECT_EQ(w->targets().marks().of(0).size(), marks);

    // With the counts on view, saving asks nothing.
    const QString saved = dir.filePath("counted.bmp");
    ui.saveAnswers.push_back({true, saved.toStdString(), 1});
    ui.questions.clear();
    calc->saveButton->click();
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(QFile::exists(saved));

    // Without them it asks, and No saves nothing.
    calc->clearButton->click();
    ASSERT_FALSE(programSession().hasResults());
    ui.saveRequests.clear();
    ui.answers = {false};
    calc->saveButton->click();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].prompt, kSaveWithoutResultsQuestion);
    EXPECT_TRUE(ui.questions[0].enterMeansNo);
    EXPECT_TRUE(ui.saveRequests.empty());
    ui.answers = {true};
    calc->saveButton->click();
    EXPECT_EQ(ui.saveRequests.size(), 1u);
}

// A plain click (press and release without a move) on the title strip or the body of Calculate,
// Sort methods or the targets list leaves the window where it is and hands nothing to the window
// system, which would keep the window on the pointer until the next click.
TEST_F(CalculateRoad, APlainClickMovesNoToolWindow)
{
    static int handOvers = 0;
    handOvers = 0;
    CaptionDrag::setHandOver([](QWidget*) {
        ++handOvers;
        return true;
    });
    prepare();
    w->toolButton(10)->click();
    w->menuClick("keyTargetsList");
    for (const char* key : {"frmCalculate", "objColor", "frmTargetsList"}) {
        auto* tool = qobject_cast<ToolWindow*>(FindWindowByKey(key));
        ASSERT_NE(tool, nullptr) << key;
        for (QWidget* surface : {static_cast<QWidget*>(tool->titleLabel()), tool->body()}) {
            const QPoint at = tool->pos();
            QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(3, 3));
            QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(3, 3));
            EXPECT_EQ(tool->pos(), at) << key;
            EXPECT_FALSE(CaptionDrag::inProgress()) << key;
        }
    }
    EXPECT_EQ(handOvers, 0);
    // The next click reaches what it is meant for.
    w->toolButton(2)->click();
    const int targets = appState().LiveTargets;
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(45, 60));
    EXPECT_EQ(appState().LiveTargets, targets + 1);
    CaptionDrag::setHandOver(nullptr);
    delete FindWindowByKey("frmTargetsList");
}
