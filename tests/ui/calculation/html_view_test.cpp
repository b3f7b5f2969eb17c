// The HTML view and graph window on the state a sort leaves behind: the report page, the border
// field, the per-method states, the graph in its two styles and the result file.
#include "core/colour/sort_methods.h"
#include "core/program/app_state.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "core/colour/html_report.h"
#include "ui/calculation/html_view_window.h"
#include "ui/calculation/graph_view.h"
#include "core/targets/target_marks.h"
#include "support/scoped_fake_notices.h"
#include "io/program/program_services.h"
#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

using namespace tintara;

namespace {

struct HtmlView : ::testing::Test {
    QTemporaryDir dir;
    MemorySettingsStore store;
    SettingsStore* previousStore = nullptr;
    AppState saved;
    tintara::testing::ScopedFakeNotices ui;
    HtmlViewWindow* view = nullptr;

    void SetUp() override
    {
        previousStore = setSettingsStore(&store);
        saved = appState();
        appState().paths.TempPath = dir.path().toStdString();
        appState().paths.ProgramPath = dir.filePath("program").toStdString();
        ASSERT_TRUE(QDir(dir.path()).mkpath("program"));
        appState().SortMethod = 9;
        appState().TargetRecords = {"1~255~0.2~0.3~1~0.3~0.5~True", "2~65280~0.4~0.6~2~0.6~1~True",
                                    "3~16711680~0.5~0.45~3~0.45~0.95~True"};
        appState().ReportRows = {"2.315;0.42;0.561", "1;0.3;0.5"};
        QFile report(QString::fromStdString(ReportFilePath(appState())));
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        report.write("<html><body><table><tr><td>first sorted row</td></tr></table></body></html>");
    }
    void open()
    {
        view = new HtmlViewWindow;
        view->load();
    }
    void TearDown() override
    {
        delete view;
        appState() = saved;
        setSettingsStore(previousStore);
    }
};

} // namespace

TEST_F(HtmlView, LoadShowsTheReportAndTheMethodsBorder)
{
    store.setDia(balanceBorderKey(9), "0.35");
    store.setDia("cdCheckSetting", "1");
    open();
    EXPECT_TRUE(view->reportShown);
    EXPECT_TRUE(view->reportView->toPlainText().contains("first sorted row"));
    EXPECT_TRUE(view->reportView->isReadOnly());
    EXPECT_EQ(view->borderField->text(), "0.35");
    EXPECT_TRUE(view->visibleBox->isChecked());
    EXPECT_EQ(view->borderCaptionLabel->text(), "Balance border  H");
    EXPECT_TRUE(view->pageTabs->isEnabled());
    EXPECT_EQ(view->pos(), QPoint(0, 0));
    EXPECT_FALSE(view->shrinkButton->isVisibleTo(view));

    view->close();
    view = nullptr;
}

// The corner the view asks for lies under the main window's menu when the main window is there:
// the view opens beside it instead, at its design size.
TEST_F(HtmlView, OpensClearOfTheMainWindowsMenu)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setWindowTitle("Tintara");
    main.setGeometry(screen.x() + 10, screen.y() + 10, 200, 150);
    auto* menu = new QWidget(&main);
    menu->setGeometry(0, 0, 200, 24);
    KeepClear(menu);
    RegisterWindow(&main);
    main.show();
    open();
    for (const QRect& kept : KeptClearAreas())
        EXPECT_FALSE(view->frameGeometry().intersects(kept));
    EXPECT_TRUE(screen.contains(view->frameGeometry()) || view->height() > screen.height());
    view->close();
    view = nullptr;
    UnregisterWindow(&main);
}

TEST_F(HtmlView, BorderFieldRules)
{
    open();
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"0,125", "0.12"}, {"7", "7.00"}, {"abc", "0.00"}};
    for (const auto& c : cases) {
        view->borderField->setText(c.typed);
        view->onBorderEdited();
        EXPECT_EQ(view->borderField->text().toStdString(), c.stored) << c.typed;
        EXPECT_EQ(store.dia(balanceBorderKey(9)), c.stored) << c.typed;
    }
}

TEST_F(HtmlView, UnsortedViewLocksTheGraphAndTheBorder)
{
    appState().SortMethod = 0;
    open();
    EXPECT_FALSE(view->pageTabs->isEnabled());
    EXPECT_FALSE(view->borderField->isEnabled());
    EXPECT_EQ(view->borderField->text(), "0.0");
    EXPECT_FALSE(view->warningLabel->isEnabled());
    view->onPageTab(1);
    EXPECT_FALSE(view->graphFrame->isVisibleTo(view));

    // The warning keeps its state under the brown methods.
    appState().SortMethod = 12;
    view->ShowBorderValue();
    EXPECT_FALSE(view->warningLabel->isEnabled());
    EXPECT_EQ(view->borderCaptionLabel->text(), "Balance border Brown");
}

TEST_F(HtmlView, GraphPageAndChartTypes)
{
    open();
    view->pageTabs->setCurrentIndex(1);
    view->onPageTab(1);
    EXPECT_TRUE(view->graphFrame->isVisibleTo(view));
    EXPECT_FALSE(view->visibleBox->isVisibleTo(view));
    EXPECT_TRUE(view->chartTypeButton->isVisibleTo(view));
    EXPECT_EQ(view->chartView->values(), (std::vector<double>{0.3, 0.6, 0.45}));
    EXPECT_EQ(view->graphValueCaption->text(), "L (HSL)");

    view->ToggleChartType();
    EXPECT_EQ(view->chartView->chartType(), 1);
    EXPECT_EQ(view->chartTypeButton->text(), "Ligne 3D");
    // The caption names the view the button switches to; its tip says so in words.
    EXPECT_EQ(view->chartTypeButton->toolTip(), "Show the values as a three-dimensional area");
    view->ToggleChartType();
    EXPECT_EQ(view->chartView->chartType(), 4);
    EXPECT_EQ(view->chartTypeButton->text(), "Ligne 2D");
    EXPECT_EQ(view->chartTypeButton->toolTip(), "Show the values as bars, one per target");
    // Without an OpenGL context the area is drawn flat instead of failing.
    EXPECT_EQ(view->chartView->threeDimensional(), OpenGLAvailable());

    // One target: an empty chart without axis captions.
    appState().TargetRecords.resize(1);
    view->BuildGraph();
    EXPECT_EQ(view->chartView->columnCount(), 0);
    EXPECT_FALSE(view->graphValueCaption->isVisibleTo(view));

    // Back on the report page the chart is the two-dimensional one again.
    view->pageTabs->setCurrentIndex(0);
    view->onPageTab(0);
    EXPECT_EQ(view->chartView->chartType(), 1);
    EXPECT_TRUE(view->visibleBox->isVisibleTo(view));
}

TEST_F(HtmlView, SavesTheReportRows)
{
    open();
    ui.saveAnswers.push_back({true, dir.filePath("res.txt").toStdString(), 1});
    view->saveButton->click();
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    EXPECT_EQ(ui.saveRequests[0].filter, "Txt file (*.txt)|*.txt|");
    EXPECT_EQ(ui.saveRequests[0].initialPath.rfind(dir.filePath("program").toStdString() + "/Res_", 0), 0u);
    EXPECT_EQ(ReadWholeFile(dir.filePath("res.txt").toStdString()), "2.315;0.42;0.561\r\n1;0.3;0.5\r\n");
    EXPECT_EQ(store.dia("cdSaveAsDirResCSV"), dir.filePath("res.txt").toStdString());
    EXPECT_EQ(store.dia("cdSaveAsIndexCSV"), "1");

    // Cancelling changes nothing.
    view->saveButton->click();
    EXPECT_EQ(store.dia("cdSaveAsDirResCSV"), dir.filePath("res.txt").toStdString());
}

TEST_F(HtmlView, HeightSwitch)
{
    open();
    const int design = view->height();
    view->growButton->click();
    EXPECT_TRUE(view->shrinkButton->isVisibleTo(view));
    EXPECT_FALSE(view->growButton->isVisibleTo(view));
    view->shrinkButton->click();
    EXPECT_EQ(view->height(), design);
    EXPECT_TRUE(view->growButton->isVisibleTo(view));
}

TEST(GraphView, ThreeDimensionalAreaWhereOpenGLAllows)
{
    GraphView graph;
    graph.setValues({1, 3, 2, 5});
    graph.setChartType(4);
    graph.resize(300, 200);
    graph.show();
    EXPECT_EQ(graph.threeDimensional(), OpenGLAvailable());
    EXPECT_EQ(graph.columnCount(), 4);
    graph.setChartType(1);
    EXPECT_FALSE(graph.threeDimensional());
}

TEST(GraphView, AboutADozenTargetNumbersLabelTheAxis)
{
    for (int count = 1; count <= 238; ++count) {
        const int step = TargetNumberStep(count);
        EXPECT_LE(count / step, 12) << count;
        EXPECT_GT(count / step, count <= 12 ? 0 : 4) << count;
    }
}

// Bars given their types are drawn in the types' mark colours, each bar in one colour only.
TEST(GraphView, BarsTakeTheirTypesMarkColours)
{
    GraphView graph;
    graph.setBarTypes({0, 2, 0, -1});
    graph.setValues({1, 3, 2, 5});
    const auto colourOf = [](int t) {
        const ColorValue c = ResultMarkFill(t);
        return QColor(redOf(c), greenOf(c), blueOf(c));
    };
    const std::vector<std::pair<QColor, int>> bars = graph.barColours();
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].first, QColor(0, 0, 255)); // no type
    EXPECT_EQ(bars[0].second, 1);
    EXPECT_EQ(bars[1].first, colourOf(0));
    EXPECT_EQ(bars[1].second, 2);
    EXPECT_EQ(bars[2].first, colourOf(2));
    EXPECT_EQ(bars[2].second, 1);
    // Without types: one set of all the bars.
    graph.setBarTypes({});
    graph.setValues({1, 3, 2, 5});
    ASSERT_EQ(graph.barColours().size(), 1u);
    EXPECT_EQ(graph.barColours()[0].second, 4);
}

// Each type's limits are drawn as two lines across the bars.
TEST(GraphView, TheTypesLimitsAreDrawn)
{
    GraphView graph;
    graph.setLimits({{0, 0.1, 0.36}, {2, 0.2, 0.77}});
    graph.setValues({0.2, 0.5, 0.3});
    EXPECT_EQ(graph.limitLines(), 4);
    graph.setChartType(4); // the area chart draws none
    EXPECT_EQ(graph.limitLines(), 0);
}

// With the most targets there can be, at the size the HTML view gives the graph, every bar still
// shows in its type's colour (bars narrower than a pixel with a border showed nothing but the
// border), and the legend names the types and nothing else.
TEST(GraphView, TheMostTargetsShowTheirBarsAndTheLegendNamesTheTypes)
{
    const auto colourOf = [](int t) {
        const ColorValue c = ResultMarkFill(t);
        return QColor(redOf(c), greenOf(c), blueOf(c)).rgb();
    };
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "counted" : "not counted");
        GraphView graph;
        std::vector<double> values;
        std::vector<int> types;
        for (int i = 0; i < kMaxTargets; ++i) {
            values.push_back(0.3 + 0.002 * (i % 50));
            types.push_back(i % 3 == 2 ? 6 : i % 3);
        }
        if (typed) {
            graph.setBarTypes(types);
            graph.setLimits({{0, 0.2, 0.4}});
        }
        graph.setValues(values);
        graph.resize(380, 300);
        graph.show();
        QCoreApplication::processEvents();
        const QImage shot = graph.grab().toImage();
        std::map<QRgb, int> pixels;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ++pixels[shot.pixel(x, y) | 0xff000000u];
        const std::vector<QRgb> bars = typed ? std::vector<QRgb>{colourOf(0), colourOf(1), colourOf(6)}
                                             : std::vector<QRgb>{graph.barColours().at(0).first.rgb()};
        for (const QRgb bar : bars)
            // A good part of the plot, not the legend's small swatch alone.
            EXPECT_GT(pixels[bar], 5000) << std::hex << bar;
        if (typed)
            EXPECT_EQ(graph.legendNames(), (QStringList{"1.", "2.", "Unclassified"}));
        else
            EXPECT_TRUE(graph.legendNames().isEmpty());
    }
}
