// The sample counted through the windows as the README's five steps do it: open it, detect the
// nuclei with its detection setup, transfer them, load its sort setup and calculate. What the
// user does afterwards to the view (zoom) must not change the count; what changes the analysis
// (another method, another diameter) must clear every result shown.
#include "core/analysis/batch_analysis.h"
#include "core/analysis/batch_csv.h"
#include "core/analysis/picture_pipeline.h"
#include "core/stain/stain_tables.h"
#include "apps/tintara/stains_install.h"
#include "ui/base/stain_session.h"
#include "ui/calculation/stain_tab.h"
#include "io/picture/image_pixels.h"
#include "core/colour/sort_setup_file.h"
#include "io/picture/pixel_buffer_image.h"
#include "core/base/numbers.h"
#include "core/colour/calculation_result.h"
#include "ui/base/modal_runner.h"
#include "ui/base/picture_box.h"
#include "ui/base/versolin_fixture.h"
#include "ui/base/window_factory.h"
#include "ui/base/window_registry.h"
#include "ui/calculation/calculate_links.h"
#include "ui/calculation/calculate_window.h"
#include "ui/calculation/text_pane.h"
#include "ui/colour/colour_windows.h"
#include "support/colour_window_lookup.h"
#include "ui/colour/sort_methods_window.h"
#include "ui/detection/detection_window.h"
#include "apps/tintara/detection_window_install.h"
#include "ui/dialogs/setup_file_dialog.h"
#include "apps/tintara/calculation_windows_install.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_sandbox.h"
#include "apps/tintara/target_windows_install.h"
#include "ui/main_window/zoom_window.h"
#include "ui/targets/diameter_window.h"
#include "ui/targets/target_layer.h"
#include "ui/targets/targets_list_window.h"
#include "core/main_window/zoom.h"
#include "core/program/shared_procedures.h"
#include "io/program/program_services.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace tintara;

namespace {

struct SampleCount : VersolinRegistryTest, tintara::testing::MainWindowSandbox {
    std::unique_ptr<MainWindow> w;
    std::string previousProgramPath;

    void SetUp() override
    {
        VersolinRegistryTest::SetUp();
        previousProgramPath = appState().paths.ProgramPath;
        appState().paths.ProgramPath = dir.filePath("data").toStdString();
        appState().ZoomLevel = kDefaultZoomLevel;
        w = std::make_unique<MainWindow>();
        InstallTargetWindows(*w);
        InstallCalculateWindows(*w);
        InstallAutoDetectWindow(*w);
        w->hooks.endProgram = [] {};
        w->formLoad();
        w->resize(1000, 700);
        w->show();
    }
    void TearDown() override
    {
        for (auto& place : w->detectionWindows)
            if (place)
                delete place.data();
        for (const char* key : {"frmCalculate", "frmViewHTML", "objPnt", "objColor", "frmZoom", "frmDiametr", "frmTargetsList"})
            delete FindWindowByKey(key);
        w.reset();
        for (const char* key : {"objColor", "objPnt", "frmDiametr", "frmRandom", "frmZoom", "frmCalculate", "frmViewHTML",
                                "frmTargetsList"})
            RegisterWindowMaker(key, nullptr);
        setModalRunner({});
        appState().paths.ProgramPath = previousProgramPath;
        VersolinRegistryTest::TearDown();
    }

    TargetLayer* layer() const { return w->pictureBox()->findChild<TargetLayer*>(); }

    // Steps 1 to 4: the sample, its nuclei detected and transferred, its sort setup loaded.
    void prepare()
    {
        ASSERT_TRUE(w->openSample());
        w->toolButton(14)->click();
        DetectionWindow* detect = nullptr;
        for (auto& place : w->detectionWindows)
            if (auto* d = qobject_cast<DetectionWindow*>(place.data()))
                detect = d;
        ASSERT_NE(detect, nullptr);
        setModalRunner([](QDialog& d) {
            auto& dialog = static_cast<SetupFileDialog&>(d);
            dialog.nameField->setText("sample-detect-nuclei");
            dialog.onSave();
            return dialog.result();
        });
        detect->onLoad();
        setModalRunner({});
        detect->onCommandClicked(11);
        ui.answers = {true};
        detect->onCommandClicked(12);
        ASSERT_EQ(appState().LiveTargets, 78);
        ASSERT_NE(sortMethodsWindow(), nullptr);
        ASSERT_TRUE(sortMethodsWindow()->readSetupFile(dir.filePath("data/SaveSetup/Brown+L/sample-brown-blue.ini").toStdString()));
        ASSERT_EQ(appState().SortMethod, 12);
    }

    // Step 5: Calculate.
    CalculateWindow* calculate()
    {
        if (CalculateWindow* open = FindCalculateWindow()) {
            open->calculateButton->click();
            return open;
        }
        w->toolButton(10)->click();
        return FindCalculateWindow();
    }

    static void expectSampleCounts(const CalculateWindow& calc)
    {
        EXPECT_EQ(calc.countLabels[0]->text(), "10");
        EXPECT_EQ(calc.countLabels[1]->text(), "23");
        EXPECT_EQ(calc.countLabels[2]->text(), "45");
        EXPECT_EQ(calc.countLabels[6]->text(), "0");
        EXPECT_EQ(calc.allTargetsLabel->text(), "78");
        EXPECT_TRUE(calc.scorePane->text().contains("42%")) << calc.scorePane->text().toStdString();
        EXPECT_TRUE(calc.scorePane->text().contains("68")) << calc.scorePane->text().toStdString();
    }

    ZoomWindow* zoomWindow()
    {
        if (!FindWindowByKey("frmZoom"))
            w->toolButton(13)->click();
        return qobject_cast<ZoomWindow*>(FindWindowByKey("frmZoom"));
    }
};

} // namespace

// Zoom is a view: kept targets stay on their nuclei at every size, keep their colours, and the
// count is the count at 100 %.
TEST_F(SampleCount, ZoomKeepsTargetsOnTheirNucleiAndTheCount)
{
    prepare();
    CalculateWindow* calc = calculate();
    ASSERT_NE(calc, nullptr);
    expectSampleCounts(*calc);
    const TargetTable& table = w->targets().table();
    std::vector<TargetSlot> before;
    for (int slot = 1; slot <= table.slotCount(); ++slot)
        before.push_back(table.slot(slot));
    const std::vector<ColorValue> colours = appState().TargetColors;

    ZoomWindow* zoom = zoomWindow();
    ASSERT_NE(zoom, nullptr);
    const int pictureWidth = w->analysedPicture().width();
    const struct {
        const char* level;
        double percent; // 0: fit the window
    } views[] = {{"125", 125}, {"800", 800}, {"25", 25}, {"Fit", 0}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.level);
        ui.answers = {false};
        const size_t asked = ui.questions.size();
        zoom->zoomList->setCurrentText(view.level);
        zoom->onZoomChosen();
        ASSERT_EQ(ui.questions.size(), asked + 1);
        EXPECT_EQ(ui.questions.back().prompt, "Do you want clear all targets on picture?");
        const double percent = view.percent > 0 ? view.percent : w->fitZoomPercent();
        EXPECT_EQ(w->displayedPicture().width(), ZoomedSide(pictureWidth, percent - 100));
        if (view.percent == 0) {
            EXPECT_LE(w->displayedPicture().width(), w->pictureFrame()->width());
            EXPECT_LE(w->displayedPicture().height(), w->pictureFrame()->height());
        }
        // Targets stand where they stood on the picture; the layer draws them at the zoom shown.
        ASSERT_EQ(table.slotCount(), static_cast<int>(before.size()));
        for (int slot = 1; slot <= table.slotCount(); ++slot) {
            EXPECT_EQ(table.slot(slot).left, before[static_cast<size_t>(slot - 1)].left);
            EXPECT_EQ(table.slot(slot).top, before[static_cast<size_t>(slot - 1)].top);
        }
        EXPECT_DOUBLE_EQ(layer()->scaleX(), static_cast<double>(w->displayedPicture().width()) / pictureWidth);
        EXPECT_EQ(layer()->size(), w->displayedPicture().size());
        EXPECT_EQ(appState().TargetColors, colours);

        calc = calculate();
        ASSERT_NE(calc, nullptr);
        expectSampleCounts(*calc);
        EXPECT_EQ(appState().TargetColors, colours);
    }
}

// A click on the zoomed picture lands on the picture point under the pointer: a target inserted
// at 200 % stands at half the pointer's position and is drawn under it.
TEST_F(SampleCount, ClicksOnAZoomedPictureLandOnThePicturePointUnderThePointer)
{
    ASSERT_TRUE(w->openSample());
    ZoomWindow* zoom = zoomWindow();
    ASSERT_NE(zoom, nullptr);
    zoom->zoomList->setCurrentText("200");
    zoom->onZoomChosen();
    ASSERT_EQ(w->displayedPicture().width(), 2 * w->analysedPicture().width());
    w->toolButton(2)->click();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(301, 201));
    ASSERT_EQ(appState().LiveTargets, 1);
    const TargetSlot& t = w->targets().table().slot(1);
    EXPECT_DOUBLE_EQ(t.centreX(), 150.5);
    EXPECT_DOUBLE_EQ(t.centreY(), 100.5);
    EXPECT_EQ(layer()->toShown(t.centreX(), t.centreY()), QPointF(301, 201));
}

// Results shown are cleared together: the counts and the Score tab's positive share and score.
TEST_F(SampleCount, AnotherMethodOrDiameterClearsCountsAndScore)
{
    prepare();
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"another method tab", [] { sortMethodsWindow()->selectMethod(3); }},
        {"the diameter slider", [this] {
             w->OpenToolWindow("frmDiametr");
             auto* diameter = qobject_cast<DiameterWindow*>(FindWindowByKey("frmDiametr"));
             ASSERT_NE(diameter, nullptr);
             diameter->slider->setValue(diameter->slider->value() + 2);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        sortMethodsWindow()->readSetupFile(dir.filePath("data/SaveSetup/Brown+L/sample-brown-blue.ini").toStdString());
        CalculateWindow* calc = calculate();
        ASSERT_NE(calc, nullptr);
        calc->showPane(3);
        ASSERT_TRUE(calc->scorePane->text().contains("42%"));
        c.change();
        for (const QLabel* count : calc->countLabels)
            EXPECT_EQ(count->text(), "0");
        EXPECT_FALSE(calc->scorePane->text().contains("Positive")) << calc->scorePane->text().toStdString();
        EXPECT_FALSE(calc->scorePane->text().contains("42%"));
        EXPECT_FALSE(calc->resultPane->text().contains("%"));
    }
}

// Each change of the targets is undone and redone whole: positions, numbers and sampled colours
// come back exactly, and the counts made for other targets go.
TEST_F(SampleCount, UndoAndRedoEveryChangeOfTheTargets)
{
    prepare(); // the sample, with the detected nuclei transferred as one change
    TargetEditor& editor = w->targets();
    ASSERT_EQ(editor.undoSteps(), 1);
    // Before the transfer there was no target (the diameter has changed since, with the setup).
    std::vector<TargetSnapshot> states = {TargetSnapshot{}, editor.snapshot()};
    std::vector<int> live = {0, appState().LiveTargets};

    const TargetSlot first = editor.table().slot(1);
    const QPoint firstCentre(static_cast<int>(first.centreX()), static_cast<int>(first.centreY()));
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"insert", [&] {
             w->toolButton(2)->click();
             QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(5, 5));
         }},
        {"move", [&] {
             QTest::mousePress(layer(), Qt::RightButton, {}, firstCentre);
             QTest::mouseRelease(layer(), Qt::RightButton, {}, QPoint(320, 220));
         }},
        {"delete", [&] {
             w->toolButton(3)->click();
             QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(320, 220));
         }},
        {"clear all", [&] {
             ui.answers = {true};
             w->toolButton(12)->click();
         }},
        {"random grid", [&] {
             ui.answers = {true};
             w->toolButton(11)->click();
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        const TargetSnapshot now = editor.snapshot();
        ASSERT_NE(now, states.back());
        states.push_back(now);
        live.push_back(appState().LiveTargets);
    }
    ASSERT_EQ(editor.undoSteps(), static_cast<int>(states.size()) - 1);

    // The menu entries, with their keys.
    QAction* undo = w->menuItem("keyUndo");
    QAction* redo = w->menuItem("keyRedo");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    for (size_t k = states.size() - 1; k-- > 0;) {
        SCOPED_TRACE("undo to state " + std::to_string(k));
        undo->trigger();
        QCoreApplication::processEvents();
        if (k > 0) {
            EXPECT_EQ(editor.snapshot(), states[k]);
            EXPECT_EQ(appState().LiveTargets, live[k]);
        } else {
            EXPECT_EQ(editor.table().slotCount(), 0);
            EXPECT_EQ(appState().LiveTargets, 0);
        }
    }
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(w->undoTargets());
    for (size_t k = 1; k < states.size(); ++k) {
        SCOPED_TRACE("redo to state " + std::to_string(k));
        redo->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(editor.snapshot(), states[k]);
    }
    EXPECT_FALSE(w->redoTargets());

    // A new change after undoing drops what could have been redone.
    ASSERT_TRUE(w->undoTargets());
    ASSERT_TRUE(editor.canRedo());
    w->toolButton(2)->click();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_FALSE(editor.canRedo());
    EXPECT_FALSE(redo->isEnabled());
}

TEST_F(SampleCount, UndoingAfterACountClearsItAndTheCountComesBackTheSame)
{
    prepare();
    CalculateWindow* calc = calculate();
    ASSERT_NE(calc, nullptr);
    expectSampleCounts(*calc);
    w->toolButton(2)->click();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(5, 5));
    calc = calculate();
    ASSERT_EQ(calc->allTargetsLabel->text(), "79");
    ASSERT_TRUE(calc->resultsShown);

    ASSERT_TRUE(w->undoTargets());
    EXPECT_FALSE(calc->resultsShown);
    for (const QLabel* count : calc->countLabels)
        EXPECT_EQ(count->text(), "0");
    EXPECT_FALSE(calc->scorePane->text().contains("%"));
    EXPECT_TRUE(w->targets().marks().empty());
    EXPECT_EQ(calc->allTargetsLabel->text(), "78");
    calc = calculate();
    expectSampleCounts(*calc);
}

// At least a hundred changes can be undone, one by one, back to the empty picture.
TEST_F(SampleCount, AHundredAndFiftyInsertionsAreUndoneOneByOne)
{
    ASSERT_TRUE(w->openSample());
    TargetEditor& editor = w->targets();
    w->toolButton(2)->click();
    std::vector<TargetSnapshot> states = {editor.snapshot()};
    for (int i = 0; i < 150; ++i) {
        QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(20 + 40 * (i % 15), 20 + 40 * (i / 15)));
        states.push_back(editor.snapshot());
    }
    ASSERT_EQ(appState().LiveTargets, 150);
    ASSERT_EQ(editor.undoSteps(), 150);
    // The colour map's squares show the targets' colours, and follow them back and forth.
    const std::vector<ColorValue> squares = appState().MapColors;
    ASSERT_EQ(squares, appState().TargetColors);
    for (int k = 149; k >= 0; --k) {
        ASSERT_TRUE(w->undoTargets()) << k;
        ASSERT_EQ(editor.snapshot(), states[static_cast<size_t>(k)]) << k;
        ASSERT_EQ(appState().MapColors.size(), static_cast<size_t>(k));
    }
    EXPECT_EQ(appState().LiveTargets, 0);
    for (int k = 1; k <= 150; ++k)
        ASSERT_TRUE(w->redoTargets()) << k;
    EXPECT_EQ(editor.snapshot(), states.back());
    EXPECT_EQ(appState().MapColors, squares);
    EXPECT_EQ(w->targets().table().numberOf(150), 150);
}

// Another picture starts a history of its own: the last picture's targets never come back.
TEST_F(SampleCount, AnotherPictureForgetsTheHistory)
{
    ASSERT_TRUE(w->openSample());
    w->toolButton(2)->click();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(40, 40));
    ASSERT_TRUE(w->targets().canUndo());
    ui.answers = {true};
    ASSERT_TRUE(w->openSample());
    EXPECT_FALSE(w->targets().canUndo());
    EXPECT_FALSE(w->menuItem("keyUndo")->isEnabled());
}

// The targets leave as tintara-batch's targets table and come back from it: imported onto the
// sample again they stand where they stood, and the count is the same.
TEST_F(SampleCount, ExportedTargetsImportBackToTheSameCount)
{
    prepare();
    CalculateWindow* calc = calculate();
    ASSERT_NE(calc, nullptr);
    expectSampleCounts(*calc);
    const TargetSnapshot counted = w->targets().snapshot();

    const std::string table = dir.filePath("sample.targets.csv").toStdString();
    ui.saveAnswers.push_back({true, table, 1});
    ASSERT_TRUE(w->exportTargets());
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    EXPECT_NE(ui.saveRequests[0].initialPath.find("stained-nuclei.targets.csv"), std::string::npos);
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(SplitCsv(ReadWholeFile(table), rows));
    ASSERT_EQ(rows.size(), 79u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "x", "y", "colour", "R", "G", "B", "H", "S", "L", "types", "t1",
                                                 "t2", "t3", "t4", "t5", "t6", "file"}));
    int perType[8] = {};
    for (size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 18u);
        EXPECT_EQ(rows[r][0], std::to_string(r));
        EXPECT_EQ(parseReal(rows[r][1]), w->targets().table().slot(static_cast<int>(r)).centreX());
        EXPECT_EQ(rows[r][3], std::to_string(appState().TargetColors[r - 1]));
        ++perType[leadingInteger(rows[r][10])];
    }
    EXPECT_EQ(perType[1], 10);
    EXPECT_EQ(perType[2], 23);
    EXPECT_EQ(perType[3], 45);

    // Onto the sample opened afresh: the same targets, colours and count.
    ui.answers = {true};
    ASSERT_TRUE(w->openSample());
    ASSERT_EQ(appState().LiveTargets, 0);
    ui.openAnswers.push_back({true, table, 1});
    ASSERT_TRUE(w->importTargets());
    EXPECT_EQ(appState().LiveTargets, 78);
    ASSERT_TRUE(sortMethodsWindow()->readSetupFile(dir.filePath("data/SaveSetup/Brown+L/sample-brown-blue.ini").toStdString()));
    const TargetSnapshot imported = w->targets().snapshot();
    ASSERT_EQ(imported.targets.size(), counted.targets.size());
    for (size_t k = 1; k < counted.targets.size(); ++k) {
        EXPECT_EQ(imported.targets[k].centreX(), counted.targets[k].centreX()) << k;
        EXPECT_EQ(imported.targets[k].centreY(), counted.targets[k].centreY()) << k;
        EXPECT_EQ(imported.targets[k].size, counted.targets[k].size) << k;
    }
    EXPECT_EQ(imported.colours, counted.colours);
    calc = calculate();
    ASSERT_NE(calc, nullptr);
    expectSampleCounts(*calc);
    // The import is one change.
    ASSERT_TRUE(w->undoTargets());
    EXPECT_EQ(appState().LiveTargets, 0);
}

// A table that is no targets table, or whose targets lie off the picture, is refused with the
// reason and leaves the targets as they were.
TEST_F(SampleCount, AForeignOrMisfittingTargetsTableIsRefused)
{
    ASSERT_TRUE(w->openSample());
    w->toolButton(2)->click();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(40, 40));
    const struct {
        const char* name;
        const char* text;
        const char* says;
    } cases[] = {
        {"words.csv", "x,y\nten,twenty\n", "cannot be read"},
        {"elsewhere.csv", "x,y\n10,10\n5000,20\n", "outside the picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.filePath(c.name).toStdString();
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        ui.errors.clear();
        ui.openAnswers.push_back({true, path, 1});
        EXPECT_FALSE(w->importTargets());
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_NE(ui.errors[0].find(c.says), std::string::npos) << ui.errors[0];
        EXPECT_EQ(appState().LiveTargets, 1);
    }
}

// The targets list shows every target with its centre and colour, and the types once counted; it
// follows each change of the targets and of the count, and a click on a row selects that target.
TEST_F(SampleCount, TargetsListFollowsTheTargetsAndTheCount)
{
    prepare();
    w->menuClick("keyTargetsList");
    auto* list = qobject_cast<TargetsListWindow*>(FindWindowByKey("frmTargetsList"));
    ASSERT_NE(list, nullptr);
    QTableWidget* table = list->table();
    const TargetTable& targets = w->targets().table();
    ASSERT_EQ(table->rowCount(), 78);
    for (int r : {0, 40, 77}) {
        const int slot = targets.slotOfNumber(r + 1);
        EXPECT_EQ(table->item(r, 0)->text(), QString::number(r + 1));
        EXPECT_EQ(parseReal(table->item(r, 1)->text().toStdString()), targets.slot(slot).centreX());
        EXPECT_EQ(parseReal(table->item(r, 2)->text().toStdString()), targets.slot(slot).centreY());
        const ColorValue c = appState().TargetColors[static_cast<size_t>(r)];
        EXPECT_EQ(table->item(r, 3)->text(), QString("%1, %2, %3").arg(redOf(c)).arg(greenOf(c)).arg(blueOf(c)));
        EXPECT_TRUE(table->item(r, 4)->text().isEmpty()) << "no type before a count";
    }

    CalculateWindow* calc = calculate();
    ASSERT_NE(calc, nullptr);
    expectSampleCounts(*calc);
    // The types shown are those of the count on view, or none when there is none.
    const auto expectTypesOfTheCount = [&] {
        int perType[8] = {};
        for (int r = 0; r < table->rowCount(); ++r)
            for (int t = 1; t <= 6; ++t)
                perType[t] += table->item(r, 4)->text() == QString("Type %1").arg(t);
        const bool counted = programSession().hasResults();
        for (int t = 1; t <= 6; ++t)
            EXPECT_EQ(perType[t], counted ? calc->countLabels[static_cast<size_t>(t - 1)]->text().toInt() : 0) << t;
        if (!counted)
            for (int r = 0; r < table->rowCount(); ++r)
                EXPECT_TRUE(table->item(r, 4)->text().isEmpty()) << r;
    };
    ASSERT_TRUE(programSession().hasResults());
    expectTypesOfTheCount();

    // A click on a row: that target is selected (the cross-hair) on the picture.
    const QRect row12 = table->visualItemRect(table->item(11, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row12.center());
    EXPECT_EQ(w->targets().crossHairSlot(), targets.slotOfNumber(12));

    // Deleting target 1 renumbers the others and ends the count (the open Calculate window
    // counts again at once): the list follows.
    const QString secondX = table->item(1, 1)->text();
    const TargetSlot first = targets.slot(targets.slotOfNumber(1));
    w->toolButton(3)->click();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(static_cast<int>(first.centreX()), static_cast<int>(first.centreY())));
    ASSERT_EQ(appState().LiveTargets, 77);
    ASSERT_EQ(table->rowCount(), 77);
    EXPECT_EQ(table->item(0, 1)->text(), secondX);
    expectTypesOfTheCount();
    // A count cleared takes the types with it.
    calc->clearButton->click();
    ASSERT_FALSE(programSession().hasResults());
    list->followCount(); // what its timer does
    expectTypesOfTheCount();
    // Undo brings it back; a target inserted by hand joins the list at its place.
    ASSERT_TRUE(w->undoTargets());
    EXPECT_EQ(table->rowCount(), 78);
    EXPECT_EQ(parseReal(table->item(0, 1)->text().toStdString()), first.centreX());
    w->toolButton(2)->click();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(7, 9));
    ASSERT_EQ(table->rowCount(), 79);
    EXPECT_EQ(table->item(78, 1)->text(), "7");
    EXPECT_EQ(table->item(78, 2)->text(), "9");
    // Another picture: the list is empty.
    ui.answers = {true};
    ASSERT_TRUE(w->openSample());
    EXPECT_EQ(table->rowCount(), 0);
}

// Point tables of image tools: QuPath's centres in microns come in at the picture's pixel size,
// asked for once and offered again; CellProfiler's centres in pixels as they are.
TEST_F(SampleCount, PointTablesOfImageToolsImportAtThePixelSize)
{
    ASSERT_TRUE(w->openSample());
    const auto write = [&](const char* name, const std::string& text) {
        const std::string path = dir.filePath(name).toStdString();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    };
    const std::string qupath = write("detections.tsv", "Image\tName\tCentroid X \xC2\xB5m\tCentroid Y \xC2\xB5m\n"
                                                       "stained-nuclei\tCell\t10\t5\nstained-nuclei\tCell\t25.5\t20\n"
                                                       "other.tif\tCell\t1\t1\n");
    std::vector<double> offered;
    double answer = 0.25;
    w->hooks.askPixelSize = [&](double suggested) {
        offered.push_back(suggested);
        return answer;
    };
    ui.openAnswers.push_back({true, qupath, 1});
    ASSERT_TRUE(w->importTargets());
    const TargetTable& table = w->targets().table();
    ASSERT_EQ(appState().LiveTargets, 2);
    // QuPath counts from the picture's corner; only the rows of the picture shown.
    EXPECT_EQ(table.slot(table.slotOfNumber(1)).centreX(), 39.5);
    EXPECT_EQ(table.slot(table.slotOfNumber(1)).centreY(), 19.5);
    EXPECT_EQ(table.slot(table.slotOfNumber(2)).centreX(), 101.5);
    EXPECT_EQ(table.slot(table.slotOfNumber(2)).centreY(), 79.5);
    // Cancelled: nothing changes. Next time the last size is offered.
    answer = 0;
    ui.openAnswers.push_back({true, qupath, 1});
    EXPECT_FALSE(w->importTargets());
    EXPECT_EQ(appState().LiveTargets, 2);
    EXPECT_EQ(offered, (std::vector<double>{0, 0.25}));

    const std::string cellProfiler =
        write("Nuclei.csv", "ImageNumber,ObjectNumber,Location_Center_X,Location_Center_Y\n1,1,30.5,12\n");
    ui.answers = {true}; // clear the targets there
    ui.openAnswers.push_back({true, cellProfiler, 1});
    ASSERT_TRUE(w->importTargets());
    EXPECT_EQ(offered.size(), 2u) << "pixels need no pixel size";
    ASSERT_EQ(appState().LiveTargets, 1);
    EXPECT_EQ(table.slot(table.slotOfNumber(1)).centreX(), 30.5);
    EXPECT_EQ(table.slot(table.slotOfNumber(1)).centreY(), 12);
}

// A type's sign changes by a double click, which its tool tip names, or from its right-click
// menu; the positive share follows.
TEST_F(SampleCount, TheScoreSignChangesFromItsMenu)
{
    prepare();
    CalculateWindow* calc = calculate();
    ASSERT_NE(calc, nullptr);
    expectSampleCounts(*calc);
    QWidget* sign = calc->scoreSigns[1]; // weak brown, +
    ASSERT_EQ(calc->scoreSigns[1]->text(), "+");
    EXPECT_TRUE(sign->toolTip().contains("double-click")) << sign->toolTip().toStdString();
    const auto chooseFromMenu = [&](const QString& text) {
        emit sign->customContextMenuRequested(QPoint(5, 5));
        QMenu* menu = sign->findChild<QMenu*>("scoreSignMenu");
        ASSERT_NE(menu, nullptr);
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text)
                chosen = a;
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->isChecked(), text.contains(calc->scoreSigns[1]->text()));
        chosen->trigger();
        menu->close();
        delete menu;
    };
    chooseFromMenu("Negative (-)");
    EXPECT_EQ(calc->scoreSigns[1]->text(), "-");
    EXPECT_TRUE(calc->scorePane->text().contains("13%")) << calc->scorePane->text().toStdString();
    chooseFromMenu("Negative (-)"); // already so: stays
    EXPECT_EQ(calc->scoreSigns[1]->text(), "-");
    chooseFromMenu("Positive (+)");
    EXPECT_EQ(calc->scoreSigns[1]->text(), "+");
    EXPECT_TRUE(calc->scorePane->text().contains("42%")) << calc->scorePane->text().toStdString();
}

// Opening a picture gives the method on view the start diameter again (12, or the remembered
// size), as the help says; with the setup loaded after the picture the desktop counts with the
// setup's own diameter, and desktop and tintara-batch give the same counts for the same setup,
// targets and diameter, whichever diameter that is.
TEST_F(SampleCount, TheDiameterAfterOpeningAPictureAndTheBatchCountTheSame)
{
    prepare();
    const std::string setupPath = dir.filePath("data/SaveSetup/Brown+L/sample-brown-blue.ini").toStdString();
    const std::optional<SortSetup> setup = ReadSortSetupFile(setupPath);
    ASSERT_TRUE(setup.has_value());
    ASSERT_EQ(SortSetupDiameter(*setup), 10);
    ASSERT_EQ(sortMethodsWindow()->methodDiameter(), 10);
    std::vector<TargetCentre> centres;
    for (int slot = 1; slot <= w->targets().table().slotCount(); ++slot)
        if (w->targets().table().isVisible(slot))
            centres.push_back({w->targets().table().slot(slot).centreX(), w->targets().table().slot(slot).centreY()});
    ASSERT_EQ(centres.size(), 78u);

    // The desktop's count of these centres at the diameter on view, and the batch's at it.
    const auto desktopCount = [&] {
        std::vector<AnalysisSession::Point> points;
        for (const TargetCentre& c : centres)
            points.push_back({c.x, c.y});
        programSession().addTargets(points);
        EXPECT_EQ(appState().LiveTargets, 78);
        CalculateWindow* calc = calculate();
        EXPECT_NE(calc, nullptr);
        return appState().TypeCounts;
    };
    const auto batchCount = [&](int diameter) {
        PixelBuffer pixels;
        EXPECT_TRUE(BufferFromImage(w->analysedPicture().convertToFormat(QImage::Format_RGB32), pixels));
        PictureAnalysis batch;
        AnalysePicture(pixels, centres, diameter, *setup, batch);
        EXPECT_TRUE(batch.ok) << batch.error;
        return batch.state().TypeCounts;
    };

    // Opened again: the start diameter, 12, for the method on view and its new targets.
    ui.answers = {true};
    ASSERT_TRUE(w->openSample());
    EXPECT_EQ(appState().SortMethod, 12);
    EXPECT_EQ(sortMethodsWindow()->methodDiameter(), 12);
    const auto at12 = desktopCount();
    EXPECT_EQ(w->targets().table().slot(1).size, 12);
    EXPECT_EQ(at12, batchCount(12));

    // With "Remember last size" the size last set in the diameter window.
    store.setDia("cdCheckSettingSave", "1");
    store.setDia("cdDiameterSetting", "14");
    ui.answers = {true};
    ASSERT_TRUE(w->openSample());
    EXPECT_EQ(sortMethodsWindow()->methodDiameter(), 14);
    store.setDia("cdCheckSettingSave", "0");

    // The setup loaded after the picture: its diameter, and the batch's count with that setup.
    ui.answers = {true};
    ASSERT_TRUE(w->openSample());
    ASSERT_TRUE(sortMethodsWindow()->readSetupFile(setupPath));
    EXPECT_EQ(sortMethodsWindow()->methodDiameter(), 10);
    const auto at10 = desktopCount();
    EXPECT_EQ(w->targets().table().slot(1).size, 10);
    EXPECT_EQ(at10, batchCount(*SortSetupDiameter(*setup)));
}

// One picture through the desktop's windows and through the pipeline tintara-batch runs: the
// counts, shares, positive share and score, and every target's stain amounts and tier agree.
TEST_F(SampleCount, TheDesktopAndTheBatchPipelineGiveTheSameNumbersStainsIncluded)
{
    InstallStainsWindow(*w);
    prepare();
    CalculateWindow* calc = calculate();
    ASSERT_NE(calc, nullptr);
    expectSampleCounts(*calc);
    // The nuclei found on the picture, as the auto-detect window's hematoxylin method finds them:
    // targets on them take their measurement on the desktop, as they do in the batch.
    const QImage picture = w->analysedPicture().convertToFormat(QImage::Format_RGB32);
    auto found = std::make_shared<NucleiMeasurement>(
        MeasureNuclei(ViewOfImage(picture), stainSession().setup(), stainSession().micronsPerPixel, nullptr, true));
    ASSERT_TRUE(found->ok) << found->error;
    stainSession().setNuclei(found, w->analysedPicture().cacheKey());
    calc->stainTab->measure();
    const TargetsMeasurement& desktopStains = calc->stainTab->targets();
    ASSERT_TRUE(desktopStains.ok) << calc->stainTab->noteLabel->text().toStdString();

    const std::optional<SortSetup> setup =
        ReadSortSetupFile(dir.filePath("data/SaveSetup/Brown+L/sample-brown-blue.ini").toStdString());
    ASSERT_TRUE(setup.has_value());
    std::vector<TargetCentre> centres;
    const TargetTable& table = w->targets().table();
    for (int slot = 1; slot <= table.slotCount(); ++slot)
        if (table.isVisible(slot))
            centres.push_back({table.slot(slot).centreX(), table.slot(slot).centreY()});
    PixelBuffer pixels;
    ASSERT_TRUE(BufferFromImage(w->analysedPicture().convertToFormat(QImage::Format_RGB32), pixels));
    PipelineInput in;
    in.pixels = {&pixels, ViewOf(pixels), &pixels};
    in.setup = &*setup;
    in.diameter = sortMethodsWindow()->methodDiameter();
    in.centres = centres;
    in.stains.on = true;
    in.stains.setup = stainSession().setup();
    const PipelineResult batch = RunPicturePipeline(in);
    ASSERT_TRUE(batch.ok) << batch.error;

    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(batch.numbers.counts[i], appState().TypeCounts[i]) << i;
    EXPECT_EQ(batch.numbers.unclassified, appState().TypeCounts[kUnclassifiedIndex]);
    EXPECT_EQ(batch.numbers.targets, appState().LiveTargets);
    EXPECT_EQ(calc->allTargetsLabel->text(), QString::number(batch.numbers.targets));
    // The boxes show the result files with plain line breaks.
    const auto shown = [](std::string text) {
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
            text.erase(at, 1);
        return text;
    };
    EXPECT_EQ(calc->resultPane->text().toStdString(), shown(batch.analysis->resultsText));
    EXPECT_EQ(calc->scorePane->text().toStdString(), shown(batch.analysis->histoscoreText));
    EXPECT_TRUE(calc->scorePane->text().contains(QString::number(batch.numbers.positive) + "%"));

    ASSERT_EQ(batch.rows().size(), desktopStains.targets.size());
    for (size_t k = 0; k < batch.rows().size(); ++k) {
        EXPECT_EQ(batch.rows()[k].extra, TargetStainCells(desktopStains.targets[k], desktopStains.tiers[k])) << k;
        EXPECT_EQ(batch.rows()[k].x, centres[k].x);
    }
    EXPECT_EQ(stainSession().tiers(), desktopStains.tiers);
    EXPECT_EQ(batch.nuclei.nuclei.size(), found->nuclei.size());
    EXPECT_EQ(batch.nuclei.tiers, found->tiers);
    stainSession().setNuclei(nullptr, 0);
}
