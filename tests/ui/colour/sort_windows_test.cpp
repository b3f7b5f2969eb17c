// A user's path through the targets, the colour map and the Sort methods window, driven through
// the widgets offscreen.
#include "core/colour/reader_lookup.h"
#include "core/colour/sort_methods.h"
#include "core/colour/sort_setup_file.h"
#include "ui/colour/colour_windows.h"
#include "ui/colour/sort_methods_window.h"
#include "ui/colour/colour_map_window.h"
#include "ui/colour/type_looks_dialog.h"
#include "core/targets/target_marks.h"
#include "ui/colour/random_targets_command.h"
#include "core/targets/target_editor.h"
#include "ui/targets/diameter_window.h"
#include "ui/targets/target_layer.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "ui/dialogs/setup_file_dialog.h"
#include "ui/base/modal_runner.h"
#include "support/program_folder.h"
#include "support/scoped_fake_notices.h"
#include "io/program/program_services.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <QScreen>
#include <gtest/gtest.h>

using namespace tintara;

namespace {

constexpr ColorValue kRed = rgbColor(200, 30, 30);
constexpr ColorValue kGreen = rgbColor(30, 200, 30);
constexpr ColorValue kBlue = rgbColor(30, 30, 200);
constexpr ColorValue kWhite = rgbColor(255, 255, 255);

// A generated picture of four upright stripes: red, green, blue and white, 50 pixels each.
struct Stripes : PixelSource {
    int width() const override { return 200; }
    int height() const override { return 100; }
    ColorValue pixel(int x, int y) const override
    {
        if (x < 0 || y < 0 || x >= 200 || y >= 100)
            return -1;
        static constexpr ColorValue colours[4] = {kRed, kGreen, kBlue, kWhite};
        return colours[x / 50];
    }
};

struct PictureLinks : TargetEditorLinks {
    Stripes stripes;
    const PixelSource* picture() override { return &stripes; }
};

QPoint squareCentre(int square) { return {(square % 17) * 16 + 8, (square / 17) * 16 + 8}; }

struct SortWindows : ::testing::Test {
    MemorySettingsStore store;
    SettingsStore* previousStore = nullptr;
    tintara::testing::ScopedFakeNotices ui;
    test::ProgramFolder program;
    PictureLinks links;
    ModalRunner previousRunner;
    SortMethodsWindow* colour = nullptr;
    ColourMapWindow* map = nullptr;
    std::unique_ptr<TargetLayer> layer;

    void SetUp() override
    {
        previousStore = setSettingsStore(&store);
        store.setDia("cdCheckSetting", "0");
        AppState& state = appState();
        state.leftReaders.Clear();
        state.rightReaders.Clear();
        InitReaderItems(state.leftReaders, state.rightReaders);
        state.paths.TempPath = program.path();
        TargetEditor& editor = targetEditor();
        editor.setLinks(&links);
        editor.RemoveAllTargets();
        editor.table().setTemplateDiameter(12);
        editor.mode = kModeInsert;
        colour = new SortMethodsWindow;
        colour->load();
        map = new ColourMapWindow;
        map->load();
        layer = std::make_unique<TargetLayer>(editor);
        layer->resize(200, 100);
        previousRunner = setModalRunner(nullptr);
    }
    void TearDown() override
    {
        setModalRunner(previousRunner);
        layer.reset();
        targetEditor().setObserver(nullptr);
        delete map;
        delete colour;
        targetEditor().RemoveAllTargets();
        targetEditor().setLinks(nullptr);
        setSettingsStore(previousStore);
    }

    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(layer.get(), button, {}, at); }
    void clickSquare(int square) { QTest::mouseClick(map->mapPicture, Qt::LeftButton, {}, squareCentre(square)); }
    void chooseTab(int method) { colour->methodTabs->setCurrentIndex(colour->tabOfMethod(method)); }

    // Runs the setup-file dialog as a user would: the folder, a name, Enter.
    void answerDialogWith(const std::string& folder, const QString& name)
    {
        setModalRunner([folder, name](QDialog& d) {
            auto& dialog = static_cast<SetupFileDialog&>(d);
            dialog.prepare();
            if (!folder.empty())
                dialog.setFolder(QString::fromStdString(folder));
            dialog.nameField->setText(name);
            QTest::keyClick(dialog.nameField, Qt::Key_Return);
            return dialog.result();
        });
    }
    std::string setupFolder(const std::string& caption) const { return program.path() + "/SaveSetup/" + caption; }
};

} // namespace

TEST_F(SortWindows, InsertedTargetsPaintTheMapAndWhiteIsKeptApart)
{
    for (int x : {25, 75, 125, 175})
        click({x, 50});
    const AppState& state = appState();
    EXPECT_EQ(state.LiveTargets, 4);
    ASSERT_EQ(state.TargetColors.size(), 4u);
    EXPECT_EQ(state.TargetColors[0], kRed);
    EXPECT_EQ(state.TargetColors[2], kBlue);
    EXPECT_EQ(state.TargetColors[3], kUnsetColor - 1); // a white target is not an empty square
    const QImage& picture = map->mapPicture->image();
    EXPECT_EQ(picture.pixel(5, 5), qRgb(200, 30, 30));
    EXPECT_EQ(picture.pixel(16 * 3 + 5, 5), qRgb(254, 255, 255));
    EXPECT_EQ(picture.pixel(16 * 4 + 5, 5), qRgb(255, 255, 255)); // the next square stays empty
    EXPECT_TRUE(map->mapPicture->numberShown[4]);
    EXPECT_FALSE(map->mapPicture->numberShown[5]);
    EXPECT_EQ(colour->chosenSquareLabel->text(), "1");

    // Choosing square 2 shows its colour on the Sort methods window and highlights its target.
    clickSquare(1);
    EXPECT_EQ(colour->model().chosen.colour, kGreen);
    EXPECT_EQ(colour->chosenSquareLabel->text(), "2");
    EXPECT_EQ(map->squareLabel->text(), "2");
    EXPECT_TRUE(targetEditor().highlighted(2));
    EXPECT_EQ(map->colourValueLabel->text(), QString::number(kGreen));

    // A square beyond the last target shows the unset colour; the arrow keys go nowhere there.
    clickSquare(10);
    EXPECT_EQ(colour->model().chosen.colour, kUnsetColor);
    QTest::keyClick(map->mapPicture, Qt::Key_Right);
    EXPECT_EQ(colour->chosenSquareLabel->text(), "11");
}

TEST_F(SortWindows, ClearingAndMovingKeepNumbersAndColoursInStep)
{
    for (int x : {25, 75, 125})
        click({x, 50});
    targetEditor().mode = kModeClear;
    click({75, 50});
    const AppState& state = appState();
    EXPECT_EQ(state.LiveTargets, 2);
    EXPECT_EQ(state.TargetColors, (std::vector<ColorValue>{kRed, kBlue}));
    EXPECT_EQ(targetEditor().ShowPointerReadout(125, 50), 2); // the former target 3
    EXPECT_FALSE(map->mapPicture->numberShown[3]);

    // Moving target 2 from the blue stripe onto the green one re-samples it at its own place.
    targetEditor().mode = kModeMove;
    QTest::mousePress(layer.get(), Qt::LeftButton, {}, {125, 50});
    EXPECT_TRUE(targetEditor().dragging());
    QTest::mouseRelease(layer.get(), Qt::LeftButton, {}, {80, 40});
    EXPECT_FALSE(targetEditor().dragging());
    EXPECT_EQ(state.TargetColors, (std::vector<ColorValue>{kRed, kGreen}));
    EXPECT_DOUBLE_EQ(targetEditor().table().slot(3).centreX(), 80);
}

// The question speaks of targets that would be cleared: without any there is nothing to ask.
TEST_F(SortWindows, RandomPatternAsksOnlyWhenThereAreTargets)
{
    ASSERT_EQ(appState().LiveTargets, 0);
    store.setDia("cdRandomSetting", "100");
    const size_t asked = ui.questions.size();
    ASSERT_TRUE(RandomTargets(targetEditor(), 200, 100));
    EXPECT_EQ(ui.questions.size(), asked);
    EXPECT_EQ(appState().LiveTargets, 98);
    // With targets there, "No" keeps them.
    ui.answers = {false};
    EXPECT_FALSE(RandomTargets(targetEditor(), 200, 100));
    EXPECT_EQ(ui.questions.size(), asked + 1);
    EXPECT_EQ(ui.questions.back().prompt,
              "Do you wish to clear existing targets and replace them with random pattern targets?");
    EXPECT_EQ(appState().LiveTargets, 98);
}

TEST_F(SortWindows, RandomPatternDiameterAndTheLimit)
{
    click({25, 50});
    click({75, 50});
    ui.answers = {true};
    store.setDia("cdRandomSetting", "100");
    ASSERT_TRUE(RandomTargets(targetEditor(), 200, 100));
    // Asked once, without saying twice what goes.
    EXPECT_EQ(ui.questions.back().prompt,
              "Do you wish to clear existing targets and replace them with random pattern targets?");
    const AppState& state = appState();
    EXPECT_EQ(state.LiveTargets, 98); // 14 to a row, seven rows fit in 100 pixels
    EXPECT_EQ(state.TargetColors.size(), 98u);

    // The diameter window resizes every target; the method's diameter label follows.
    auto* diameter = new DiameterWindow(programSession());
    diameter->slider->setValue(6);
    EXPECT_EQ(colour->diameterValueLabel->text(), "6");
    EXPECT_EQ(colour->methodDiameter(), 6);
    EXPECT_EQ(targetEditor().table().slot(1).size, 6);
    delete diameter;

    // No more than 238 targets by hand, and none of them beyond the map.
    targetEditor().mode = kModeInsert;
    for (int i = 0; i < 150; ++i)
        targetEditor().mousePress(kLeftButton, 5 + i % 190, 5 + (i / 190));
    EXPECT_EQ(state.LiveTargets, 238);
    EXPECT_EQ(state.TargetColors.size(), 238u);
    EXPECT_EQ(state.MapColors.size(), 238u);
}

TEST_F(SortWindows, MapKeysStopAtTheGridEdges)
{
    click({25, 50});
    struct Case {
        MapPoint from;
        Qt::Key key;
        MapPoint to;
    };
    for (const Case& c : {Case{{256, 0}, Qt::Key_Right, {256, 0}}, Case{{0, 240}, Qt::Key_Down, {0, 240}},
                          Case{{0, 16}, Qt::Key_Left, {0, 16}}, Case{{32, 0}, Qt::Key_Up, {32, 0}},
                          Case{{16, 0}, Qt::Key_Left, {0, 0}}}) {
        map->moveCursorTo(c.from);
        QTest::keyClick(map->mapPicture, c.key);
        EXPECT_EQ(map->mapPicture->cursor, c.to) << c.from.x << "," << c.from.y;
    }
    EXPECT_EQ(colour->chosenSquareLabel->text(), "1"); // the last move landed on the target's square
}

TEST_F(SortWindows, ReadersFromTheMapSortBorderAndSetupFileRoundTrip)
{
    for (int x : {25, 75, 125, 175})
        click({x, 50});
    chooseTab(2);
    AppState& state = appState();
    ASSERT_EQ(state.SortMethod, 2);
    EXPECT_EQ(colour->methodLabel->text(), "H+RGB");
    EXPECT_EQ(map->methodLabel->text(), "H+RGB");
    EXPECT_TRUE(std::filesystem::exists(program.path() + "/HSL_RGB.htm"));
    // Every target is on the map once, in the method's order.
    std::vector<ColorValue> onMap = state.MapColors;
    std::sort(onMap.begin(), onMap.end());
    EXPECT_EQ(onMap, (std::vector<ColorValue>{kRed, kGreen, kBlue, kUnsetColor - 1}));
    const auto squareOf = [&](ColorValue c) {
        return static_cast<int>(std::find(state.MapColors.begin(), state.MapColors.end(), c) - state.MapColors.begin());
    };

    // A right reader first is refused.
    clickSquare(squareOf(kRed));
    colour->rightReaderButton->click();
    EXPECT_EQ(ui.lastNotice().prompt, "Please define Left border reader and repeat action.");
    EXPECT_EQ(colour->clearTypeButton->toolTip(), "Clear reader");
    EXPECT_EQ(colour->model().readers[0].max.colour, kUnsetColor);

    // Type 1 from the red square, type 2 from green to blue; after a right reader the next type.
    colour->leftReaderButton->click();
    colour->rightReaderButton->click();
    EXPECT_EQ(state.CurrentType, 1);
    clickSquare(squareOf(kGreen));
    QTest::keyClick(map->mapPicture, Qt::Key_L, Qt::AltModifier);
    clickSquare(squareOf(kBlue));
    QTest::keyClick(map->mapPicture, Qt::Key_R, Qt::AltModifier);
    const SortWindowModel& m = colour->model();
    EXPECT_EQ(m.readers[0].min.colour, kRed);
    EXPECT_EQ(m.readers[1].min.colour, kGreen);
    EXPECT_EQ(m.readers[1].max.colour, kBlue);
    EXPECT_EQ(m.readers[1].min.squareCaption, std::to_string(squareOf(kGreen) + 1));
    EXPECT_EQ(RightReaderValue(state.rightReaders, "ind2", 2), "4");
    EXPECT_EQ(state.CurrentType, 2);

    // Undo puts the last right reader back.
    colour->undoButton->click();
    EXPECT_EQ(m.readers[1].max.colour, kUnsetColor);
    EXPECT_EQ(state.CurrentType, 1);
    clickSquare(squareOf(kBlue));
    colour->rightReaderButton->click();

    // A border of 3 puts the red and green targets before the border line.
    store.setDia("cdTextBordSetting_ind2", "3");
    colour->refreshButton->click();
    EXPECT_EQ(map->borderSquare, 1);
    EXPECT_EQ(map->mapPicture->borderPlace, MapBorderLinePlace(1));
    std::vector<ColorValue> before(state.MapColors.begin(), state.MapColors.begin() + 2);
    std::sort(before.begin(), before.end());
    EXPECT_EQ(before, (std::vector<ColorValue>{kRed, kGreen}));

    // Saved under the method's own folder.
    answerDialogWith("", "mine");
    colour->saveButton->click();
    const std::string file = setupFolder("H+RGB") + "/mine.ini";
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string text = ReadWholeFile(file);
    EXPECT_NE(text.find("RGB_MAX_1_ind2=" + std::to_string(kBlue)), std::string::npos);
    EXPECT_NE(text.find("DIAMETR_PIC=12"), std::string::npos);
    EXPECT_NE(text.find("cdTextBordSetting_ind2=3"), std::string::npos);

    // Loaded back while " Red " is current: the window goes back to H+RGB with the readers.
    chooseTab(3);
    EXPECT_EQ(m.readers[0].min.colour, kUnsetColor);
    colour->clearTypeButton->click();
    answerDialogWith(setupFolder("H+RGB"), "mine");
    colour->loadButton->click();
    EXPECT_EQ(state.SortMethod, 2);
    EXPECT_EQ(colour->tabCaption(), "H+RGB");
    EXPECT_EQ(m.readers[1].max.colour, kBlue);
    EXPECT_EQ(m.readers[1].min.squareCaption, ""); // square labels are not kept in files
    EXPECT_EQ(RightReaderValue(state.rightReaders, "ind2", 2), "4");
    EXPECT_EQ(colour->chosenSquareLabel->text(), "1"); // square 1 chosen after loading
    EXPECT_TRUE(map->mapPicture->borderShown);    // readers of a method with halves: the line shows
    EXPECT_TRUE(map->borderValueLabel->isVisibleTo(map));
    EXPECT_EQ(map->borderValueLabel->text(), "3");

    // The method left for the file keeps its own (empty) readers.
    chooseTab(3);
    EXPECT_EQ(m.readers[1].max.colour, kUnsetColor);
    chooseTab(2);
    EXPECT_EQ(m.readers[1].max.colour, kBlue);
}

TEST_F(SortWindows, FileOfAnotherMethodSwitchesTheTab)
{
    click({25, 50});
    chooseTab(2);
    SortSetup setup;
    setup.method = 12;
    setup.borderText = "-0.75";
    setup.left[0] = kRed;
    setup.right[0] = kGreen;
    setup.leftValue[0] = "0.25";
    setup.rightValue[0] = "0.5";
    const std::string file = program.path() + "/brown.ini";
    ASSERT_TRUE(WriteSortSetupFile(file, setup));

    answerDialogWith(program.path(), "brown");
    colour->loadButton->click();
    AppState& state = appState();
    EXPECT_EQ(state.SortMethod, 12);
    EXPECT_EQ(colour->tabCaption(), " Brown+L ");
    EXPECT_EQ(store.dia("cdTextBordSetting_ind12"), "-0.7");
    EXPECT_EQ(colour->model().readers[0].max.colour, kGreen);
    EXPECT_EQ(LeftReaderValue(state.leftReaders, "ind12", 1), "0.25");

    // A file that is gone is refused by the reader and the dialog stays.
    EXPECT_FALSE(colour->readSetupFile(program.path() + "/gone.ini"));
    EXPECT_EQ(ui.lastNotice().prompt, "File does not exist. Please select new file");
}

TEST_F(SortWindows, ClearAllEmptiesTheMapAndReturnsToUnsorted)
{
    for (int x : {25, 75})
        click({x, 50});
    chooseTab(9);
    targetEditor().RemoveAllTargets();
    const AppState& state = appState();
    EXPECT_EQ(state.LiveTargets, 0);
    EXPECT_EQ(map->mapPicture->image().pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_FALSE(map->mapPicture->numberShown[1]);
    EXPECT_EQ(colour->chosenSquareLabel->text(), "0");
    // The tab is selected again, so the method of the current tab stays chosen.
    EXPECT_EQ(state.SortMethod, 9);

    map->onUnsort();
    EXPECT_EQ(state.SortMethod, 0);
    EXPECT_EQ(map->methodLabel->text(), "Unsort");
    EXPECT_EQ(colour->methodLabel->text(), "Unsort");
}

TEST_F(SortWindows, TheMapUnderTheSortWindowMovesWhenItGrows)
{
    chooseTab(0);
    colour->show();
    map->show();
    map->move(colour->x(), colour->y() + colour->frameGeometry().height());
    chooseTab(3); // the readers make the window taller
    colour->resize(colour->width(), colour->height() + 120);
    // Under the window when the screen has room for it there, else on the screen all the same.
    const QRect area = colour->screen()->availableGeometry();
    const QPoint under(colour->x(), colour->y() + colour->frameGeometry().height());
    if (area.contains(QRect(under, map->frameGeometry().size())))
        EXPECT_EQ(map->pos(), under);
    else
        EXPECT_TRUE(area.contains(map->frameGeometry()));

    map->move(map->x() + 40, map->y()); // moved away by the user: it stays
    const QPoint kept = map->pos();
    colour->resize(colour->width(), colour->height() - 60);
    EXPECT_EQ(map->pos(), kept);

    // Where the screen has no room left under the grown window, the map still stays on the
    // screen; the window keeps its place, as the map moving along is no strip it covers.
    colour->move(area.right() + 1 - colour->frameGeometry().width(), area.top());
    map->move(colour->x(), colour->y() + colour->frameGeometry().height());
    const QPoint sortAt = colour->pos();
    colour->resize(colour->width(), colour->height() + 40);
    EXPECT_EQ(colour->pos(), sortAt);
    EXPECT_TRUE(area.contains(map->frameGeometry()));
}

// A setup file brings back the diameter its counts were made with; a file without one leaves
// the diameter as it is.
TEST_F(SortWindows, ASetupFileRestoresItsDiameter)
{
    click({25, 50});
    chooseTab(3);
    ASSERT_EQ(colour->methodDiameter(), 12);
    struct Case {
        const char* saved;
        int expected;
    };
    for (const Case c : {Case{"16", 16}, Case{"", 16}, Case{"8", 8}}) {
        SCOPED_TRACE(c.saved);
        SortSetup setup;
        setup.method = 3;
        setup.diameterText = c.saved;
        setup.left[0] = setup.right[0] = kRed;
        setup.leftValue[0] = setup.rightValue[0] = formatReal(ReaderValue(kRed, 3, 0));
        const std::string file = program.path() + "/sized.ini";
        ASSERT_TRUE(WriteSortSetupFile(file, setup));
        ASSERT_TRUE(colour->readSetupFile(file));
        EXPECT_EQ(appState().SortMethod, 3);
        EXPECT_EQ(colour->methodDiameter(), c.expected);
        EXPECT_EQ(programSession().methodDiameter(3), c.expected);
        EXPECT_EQ(colour->diameterValueLabel->text(), QString::number(c.expected));
        EXPECT_DOUBLE_EQ(targetEditor().table().slot(1).size, c.expected);
    }
    // A target added by hand takes the method's diameter, which the session keeps.
    click({75, 50});
    ASSERT_EQ(targetEditor().table().slotCount(), 2);
    EXPECT_DOUBLE_EQ(targetEditor().table().slot(2).size, 8);
}

// What the Sort methods window shows is what classifies: readers taken and never saved survive
// clearing all targets in their boxes, and readers stored from an earlier run come back with
// the values that count, not as boxes over empty values.
TEST_F(SortWindows, TheReadersShownAreTheReadersThatClassify)
{
    for (int x : {25, 75, 125})
        click({x, 50});
    chooseTab(3);
    AppState& state = appState();
    const auto squareOf = [&](ColorValue c) {
        return static_cast<int>(std::find(state.MapColors.begin(), state.MapColors.end(), c) - state.MapColors.begin());
    };
    clickSquare(squareOf(kRed));
    colour->leftReaderButton->click();
    colour->rightReaderButton->click();
    const std::string taken = LeftReaderValue(state.leftReaders, "ind3", 1);
    ASSERT_NE(taken, "0");

    targetEditor().RemoveAllTargets();
    ASSERT_EQ(state.SortMethod, 3);
    EXPECT_EQ(colour->model().readers[0].min.colour, kRed);
    EXPECT_EQ(colour->model().readers[0].max.colour, kRed);
    EXPECT_EQ(LeftReaderValue(state.leftReaders, "ind3", 1), taken);

    // A new run: the groups start empty and the boxes come from the store, with their values.
    chooseTab(9);
    InitReaderItems(state.leftReaders, state.rightReaders);
    chooseTab(3);
    EXPECT_EQ(colour->model().readers[0].min.colour, kRed);
    EXPECT_EQ(LeftReaderValue(state.leftReaders, "ind3", 1), taken);
    EXPECT_EQ(RightReaderValue(state.rightReaders, "ind3", 1), taken);
}

// The keys typed on the colour map work on the Sort methods window's readers: Alt+arrows step
// between the types, C clears the reader of the current type and moves on; the first target
// sampled shows its colour and number in both windows.
TEST_F(SortWindows, TheMapsKeysWorkOnTheReadersAndTheFirstTargetShowsInBothWindows)
{
    click({75, 50});
    EXPECT_EQ(map->colourValueLabel->text(), QString::number(kGreen));
    EXPECT_EQ(map->squareLabel->text(), "1");
    EXPECT_EQ(colour->model().chosen.colour, kGreen);
    EXPECT_EQ(colour->chosenNumberLabel->text(), "1");
    click({25, 50});
    chooseTab(3);
    AppState& state = appState();
    const auto squareOf = [&](ColorValue c) {
        return static_cast<int>(std::find(state.MapColors.begin(), state.MapColors.end(), c) - state.MapColors.begin());
    };
    clickSquare(squareOf(kRed));
    QTest::keyClick(map->mapPicture, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(colour->model().readers[0].min.colour, kRed);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int type;
    };
    for (const Step s : {Step{Qt::Key_Right, Qt::AltModifier, 1}, Step{Qt::Key_Right, Qt::AltModifier, 2},
                         Step{Qt::Key_Left, Qt::AltModifier, 1}, Step{Qt::Key_Left, Qt::AltModifier, 0}}) {
        QTest::keyClick(map->mapPicture, s.key, s.modifiers);
        EXPECT_EQ(state.CurrentType, s.type) << s.key;
        EXPECT_EQ(map->mapPicture->cursorColour, colour->typeFrameColour(s.type));
    }
    // Without Alt the arrows move the map's cursor and leave the type alone.
    QTest::keyClick(map->mapPicture, Qt::Key_Right);
    EXPECT_EQ(state.CurrentType, 0);

    QTest::keyClick(map->mapPicture, Qt::Key_C);
    EXPECT_EQ(colour->model().readers[0].min.colour, kUnsetColor);
    EXPECT_EQ(state.CurrentType, 1);
}

TEST_F(SortWindows, TypeNamesAndColoursLoadEditAndSaveWithTheSetup)
{
    struct Unset {
        ~Unset() { SetTypeLooks({}); }
    } unset;
    click({25, 50});
    SortSetup setup;
    setup.method = 12;
    setup.left[0] = kRed;
    setup.looks.names[0] = "strong brown";
    const std::string file = program.path() + "/named.ini";
    ASSERT_TRUE(WriteSortSetupFile(file, setup));
    {
        std::ofstream bad(file, std::ios::app);
        bad << "cdTypeColor_2=12,300,4\n";
    }

    // The bad colour is named in the notice; the name and the readers load all the same.
    ASSERT_TRUE(colour->readSetupFile(file));
    EXPECT_NE(ui.lastNotice().prompt.find("cdTypeColor_2"), std::string::npos) << ui.lastNotice().prompt;
    EXPECT_EQ(appState().SortMethod, 12);
    EXPECT_EQ(colour->model().readers[0].min.colour, kRed);
    EXPECT_EQ(TypeNameOf(0), "strong brown");
    EXPECT_FALSE(TypeColourOf(2).has_value());

    // The Types button edits them; OK puts them in use and Save writes them.
    auto* types = colour->findChild<QPushButton*>("cmdTypeLooks");
    ASSERT_NE(types, nullptr);
    types->click();
    auto* dialog = colour->findChild<TypeLooksDialog*>("TypeLooksDialog");
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>("typeName1");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("typeName0")->text(), "strong brown");
    name->setText("  weak brown ");
    dialog->setColour(1, rgbColor(200, 150, 90));
    EXPECT_EQ(dialog->problem(), "");
    dialog->accept();
    EXPECT_EQ(TypeNameOf(1), "weak brown");
    EXPECT_EQ(ResultMarkFill(1), rgbColor(200, 150, 90));

    const std::string saved = program.path() + "/saved.ini";
    colour->writeSetupFile(saved);
    const auto back = ReadSortSetupFile(saved);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->looks, CurrentTypeLooks());
    EXPECT_TRUE(back->problems.empty());
}

TEST_F(SortWindows, TypeLooksEditorRefusesANameWithControlCharacters)
{
    TypeLooksDialog dialog(TypeLooks{});
    dialog.findChild<QLineEdit*>("typeName4")->setText("two\x01words");
    EXPECT_NE(dialog.problem().indexOf("type 5"), -1) << dialog.problem().toStdString();
    dialog.findChild<QLineEdit*>("typeName4")->setText("two words");
    EXPECT_EQ(dialog.problem(), "");
    dialog.findChild<QToolButton*>("typeStandard4")->click();
    EXPECT_FALSE(dialog.looks().colours[4].has_value());
    EXPECT_EQ(dialog.looks().names[4], "two words");
}
