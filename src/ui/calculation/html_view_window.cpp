#include "ui/calculation/html_view_window.h"
#include "core/colour/report_view.h"
#include "ui/base/session_signals.h"
#include "io/program/program_services.h"

#include "core/colour/sort_methods.h"
#include "ui/calculation/calculate_links.h"
#include "core/result_picture/picture_save_names.h"
#include "core/base/atomic_file.h"
#include "core/program/shared_procedures.h"
#include "core/base/settings_store.h"
#include "ui/base/window_registry.h"
#include "ui/base/twips.h"
#include "core/colour/html_report.h"
#include "core/colour/html_view_model.h"
#include "core/colour/colour_measures.h"
#include "core/base/notices.h"
#include "ui/base/busy_cursor.h"
#include "ui/calculation/graph_view.h"
#include "ui/calculation/calculate_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace tintara {

namespace {

// What the report view shows of the program's analysis: read, never written.
const AppState& analysis() { return programSession().state(); }

} // namespace

namespace {

QString storedBorder()
{
    const std::string text = BalanceBorderText(analysis().SortMethod, settings());
    return QString::fromStdString(text.empty() ? std::string(kBorderFieldEmpty) : text);
}

} // namespace

HtmlViewWindow* FindHtmlViewWindow() { return qobject_cast<HtmlViewWindow*>(FindWindowByKey("frmViewHTML")); }

HtmlViewWindow::HtmlViewWindow(QWidget* parent) : ToolWindow("frmViewHTML", "View HTML", parent)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    methodLabel = new QLabel("None", body());
    methodLabel->setObjectName("lblMethod");
    QFont bold = methodLabel->font();
    bold.setBold(true);
    methodLabel->setFont(bold);
    makeDraggable(methodLabel);
    top->addWidget(methodLabel, 1);
    growButton = new QToolButton(body());
    growButton->setObjectName("cmdMaximize");
    growButton->setText(QString::fromUtf8("\u25b2"));
    growButton->setToolTip("Maximize");
    shrinkButton = new QToolButton(body());
    shrinkButton->setObjectName("cmdMinimize");
    shrinkButton->setText(QString::fromUtf8("\u25bc"));
    shrinkButton->setToolTip("Maximize");
    top->addWidget(growButton);
    top->addWidget(shrinkButton);
    layout->addLayout(top);

    pageTabs = new QTabBar(body());
    pageTabs->setObjectName("TabStrip2");
    pageTabs->addTab(" HTML view of sorted targets ");
    pageTabs->addTab("    G r a p h     ");
    layout->addWidget(pageTabs);

    reportFrame = new QFrame(body());
    reportFrame->setObjectName("Frame1");
    auto* l1 = new QVBoxLayout(reportFrame);
    l1->setContentsMargins(0, 0, 0, 0);
    reportView = new QTextBrowser(reportFrame);
    reportView->setObjectName("DHTMLEdit1");
    reportView->setReadOnly(true);
    reportView->setOpenLinks(false);
    l1->addWidget(reportView);
    layout->addWidget(reportFrame, 1);

    graphFrame = new QFrame(body());
    graphFrame->setObjectName("Frame2");
    auto* l2 = new QGridLayout(graphFrame);
    l2->setContentsMargins(0, 0, 0, 0);
    graphValueCaption = new QLabel("H \n(HSL)", graphFrame);
    graphValueCaption->setObjectName("Text1");
    graphValueCaption->setAlignment(Qt::AlignCenter);
    chartView = new GraphView(graphFrame);
    chartView->setObjectName("MSChart1");
    graphTargetCaption = new QLabel("Target (ID)", graphFrame);
    graphTargetCaption->setObjectName("Text2");
    graphTargetCaption->setAlignment(Qt::AlignCenter);
    l2->addWidget(graphValueCaption, 0, 0);
    l2->addWidget(chartView, 0, 1);
    l2->addWidget(graphTargetCaption, 1, 1);
    l2->setColumnStretch(1, 1);
    graphFrame->hide();
    layout->addWidget(graphFrame, 1);

    borderFrame = new QFrame(body());
    borderFrame->setObjectName("Frame3");
    auto* l3 = new QHBoxLayout(borderFrame);
    l3->setContentsMargins(0, 0, 0, 0);
    borderCaptionLabel = new QLabel("Balance border  H", borderFrame);
    borderCaptionLabel->setObjectName("lblMira1");
    borderField = new QLineEdit("0.0", borderFrame);
    borderField->setObjectName("txtBorder");
    borderField->setAlignment(Qt::AlignRight);
    borderField->setFixedWidth(70);
    QPalette yellow = borderField->palette();
    yellow.setColor(QPalette::Base, QColor(255, 255, 192));
    borderField->setPalette(yellow);
    borderField->installEventFilter(this);
    visibleBox = new QCheckBox("Visible ", borderFrame);
    visibleBox->setObjectName("Check1");
    chartTypeButton = new QPushButton("&Type", borderFrame);
    chartTypeButton->setObjectName("cmdTyp");
    chartTypeButton->hide();
    l3->addWidget(borderCaptionLabel);
    l3->addWidget(borderField);
    l3->addWidget(visibleBox);
    l3->addStretch(1);
    l3->addWidget(chartTypeButton);
    layout->addWidget(borderFrame);

    warningLabel = new QLabel(kWarnText, body());
    warningLabel->setObjectName("lblWarn0");
    warningLabel->setWordWrap(true);
    QPalette red = warningLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    warningLabel->setPalette(red);
    makeDraggable(warningLabel);
    layout->addWidget(warningLabel);

    auto* buttons = new QHBoxLayout;
    saveButton = new QPushButton("Save", body());
    saveButton->setObjectName("cmdSave");
    saveButton->setToolTip("Save result file");
    refreshButton = new QPushButton("Refresh", body());
    refreshButton->setObjectName("cmdRefresh");
    refreshButton->installEventFilter(this);
    exitButton = new QPushButton("Exit", body());
    exitButton->setObjectName("cmdExit");
    exitButton->setToolTip("Exit");
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(refreshButton);
    buttons->addWidget(exitButton);
    layout->addLayout(buttons);

    connect(pageTabs, &QTabBar::tabBarClicked, this, &HtmlViewWindow::onPageTab);
    connect(chartTypeButton, &QPushButton::clicked, this, &HtmlViewWindow::ToggleChartType);
    connect(saveButton, &QPushButton::clicked, this, &HtmlViewWindow::SaveResultFile);
    connect(refreshButton, &QPushButton::clicked, this, &HtmlViewWindow::onRefresh);
    connect(exitButton, &QPushButton::clicked, this, &HtmlViewWindow::onClose);
    connect(growButton, &QToolButton::clicked, this, &HtmlViewWindow::onGrow);
    connect(shrinkButton, &QToolButton::clicked, this, &HtmlViewWindow::onShrink);
    // A rebuilt report is shown while the view is.
    const auto showRebuilt = [this] {
        if (reportShown)
            reportRebuilt();
    };
    connect(&sessionSignals(), &SessionSignals::colourModelRebuiltSignal, this, showRebuilt);
    connect(&sessionSignals(), &SessionSignals::readersChangedSignal, this, showRebuilt);
    connect(visibleBox, &QCheckBox::clicked, this, &HtmlViewWindow::onVisibleToggled);
    connect(borderField, &QLineEdit::returnPressed, this, &HtmlViewWindow::onBorderEntered);

    // Load.
    pageTabs->setCurrentIndex(0);
    fillBorderAndCheck();
    ShowBorderValue();
    reportShown = true;
    loadReport();
}

HtmlViewWindow::~HtmlViewWindow() = default;

std::string HtmlViewWindow::tabCaption() const
{
    return sortMethodInfo(programSession().state().SortMethod).caption;
}

void HtmlViewWindow::placeWindow()
{
    resize(TwipsToPixelsX(kHtmlViewDesignWidth), TwipsToPixelsY(kHtmlViewDesignHeight));
    move(0, 0);
    onShrink();
}

void HtmlViewWindow::fillBorderAndCheck()
{
    borderField->setText(storedBorder());
    visibleBox->setChecked(leadingInteger(settings().dia("cdCheckSetting")) == 1);
}

void HtmlViewWindow::loadReport()
{
    QFile file(QString::fromStdString(ReportFilePath(analysis())));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QString html = QString::fromUtf8(file.readAll());
    if (html.trimmed().isEmpty())
        return;
    reportView->setHtml(QString::fromStdString(ReportForView(html.toStdString())));
}

void HtmlViewWindow::ShowBorderValue()
{
    const BorderLabelState s = BorderLabelFor(analysis().SortMethod);
    if (s.caption)
        borderCaptionLabel->setText(QString::fromStdString(*s.caption));
    pageTabs->setEnabled(s.tabsEnabled);
    borderField->setEnabled(s.borderEnabled);
    if (!s.borderEnabled)
        borderField->setText(kBorderFieldEmpty);
    if (s.warnEnabled)
        warningLabel->setEnabled(*s.warnEnabled);
    methodLabel->setText(QString::fromStdString(tabCaption()));
}

void HtmlViewWindow::BuildGraph()
{
    const AppState& state = analysis();
    const std::vector<double> values = GraphValues(state.TargetRecords, state.SortMethod);
    if (values.empty()) {
        chartView->setValues({});
        graphValueCaption->hide();
        graphTargetCaption->hide();
        return;
    }
    graphValueCaption->show();
    graphTargetCaption->show();
    graphValueCaption->setText(QString::fromStdString(GraphSpecFor(state.SortMethod).axisCaption));
    // After a count each bar takes the mark colour of the type that counted its target.
    const CalculateWindow* calculate = FindCalculateWindow();
    chartView->setBarTypes(calculate && calculate->resultsShown
                              ? GraphBarTypes(state.TargetRecords, programSession().lastMarks())
                              : std::vector<int>{});
    // The readers' limits of each type on the value drawn.
    std::vector<GraphLimit> limits;
    try {
        limits = GraphLimits(state.SortMethod, ComputeTypeRanges(state.SortMethod, programSession().readers(),
                                                                 state.leftReaders, state.rightReaders));
    } catch (const ColourMathError&) {
        limits.clear(); // a type without a test has no limits to draw
    }
    chartView->setLimits(limits);
    chartView->setValues(values);
}

void HtmlViewWindow::ToggleChartType()
{
    // The caption names the view the button switches to; the tip says it in words.
    if (chartState_ == 1) {
        chartView->setChartType(1);
        chartTypeButton->setText("Ligne 3D");
        chartTypeButton->setToolTip("Show the values as a three-dimensional area");
        chartState_ = 2;
    } else {
        chartView->setChartType(4);
        chartTypeButton->setText("Ligne 2D");
        chartTypeButton->setToolTip("Show the values as bars, one per target");
        chartState_ = 1;
    }
}

void HtmlViewWindow::onPageTab(int index)
{
    if (index < 0)
        return;
    BusyCursor busy;
    if (index == 0) {
        reportFrame->show();
        graphFrame->hide();
        chartTypeButton->hide();
        chartState_ = 1;
        ToggleChartType();
        visibleBox->show();
    } else if (analysis().SortMethod != 0) {
        reportFrame->hide();
        graphFrame->show();
        chartTypeButton->show();
        BuildGraph();
        visibleBox->hide();
    }
}

void HtmlViewWindow::onRefresh()
{
    ShowBorderValue();
    const int flag = visibleBox->isChecked() ? 1 : 0;
    RebuildReport();
    loadReport();
    if (pageTabs->currentIndex() == 1)
        BuildGraph();
    calculationTargets().SetTargetMarkColours(flag);
    sessionSignals().showMarksChanged();
    methodLabel->setText(QString::fromStdString(tabCaption()));
    fillBorderAndCheck();
}

void HtmlViewWindow::reportRebuilt()
{
    loadReport();
    fillBorderAndCheck();
    ShowBorderValue();
}

void HtmlViewWindow::onBorderEdited()
{
    const std::string text = BorderFieldText(borderField->text().toStdString());
    borderField->setText(QString::fromStdString(text));
    const std::string key = balanceBorderKey(analysis().SortMethod);
    settings().setDia(key, text);
    const std::string stored = settings().dia(key);
    sessionSignals().chooseBalanceBorder(QString::fromStdString(stored.empty() ? std::string(kBorderFieldEmpty) : stored));
}

void HtmlViewWindow::onBorderEntered()
{
    onBorderEdited();
    onRefresh();
    borderField->setFocus();
}

void HtmlViewWindow::onVisibleToggled()
{
    settings().setDia("cdCheckSetting", visibleBox->isChecked() ? "1" : "0");
    onRefresh();
    if (isVisible())
        setFocus();
}

void HtmlViewWindow::SaveResultFile()
{
    SettingsStore& store = settings();
    std::string path = store.dia("cdSaveAsDirResCSV");
    std::string index = store.dia("cdSaveAsIndexCSV");
    if (path.empty() || index.empty()) {
        path = analysis().paths.ProgramPath;
        index = "1";
        store.setDia("cdSaveAsDirResCSV", path);
        store.setDia("cdSaveAsIndexCSV", index);
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    FileDialogRequest request;
    request.initialPath = SaveDialogStartPath(
        path, ResultFileProposal(locale.toString(now.date(), QLocale::ShortFormat).toStdString(),
                                 locale.toString(now.time(), QLocale::LongFormat).toStdString()));
    request.filter = kResultFileFilter;
    request.filterIndex = static_cast<int>(leadingInteger(index));
    const FileDialogAnswer answer = notices().saveFileDialog(request);
    if (!answer.accepted || answer.path.empty())
        return;
    store.setDia("cdSaveAsDirResCSV", answer.path);
    store.setDia("cdSaveAsIndexCSV", std::to_string(answer.filterIndex));
    writeFileAtomic(answer.path, ResultFileText(analysis().ReportRows), nullptr);
}

void HtmlViewWindow::onGrow()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(width(), screen->geometry().height() - TwipsToPixelsY(800));
    shrinkButton->show();
    growButton->hide();
    LayoutWindow();
}

void HtmlViewWindow::onShrink()
{
    resize(width(), TwipsToPixelsY(kHtmlViewDesignHeight));
    growButton->show();
    shrinkButton->hide();
    LayoutWindow();
}

// The page follows the window's height; the window's own layout places the rest, so the view may
// shrink below its share rather than push the window beyond the height asked for.
void HtmlViewWindow::LayoutWindow()
{
    const HtmlViewLayout l = LayoutHtmlView(height(), height() * TwipsPerPixelY());
    const int view = std::max(60, TwipsToPixelsY(l.viewHeight));
    reportView->setMinimumHeight(60);
    reportView->setMaximumHeight(view);
    chartView->setMinimumHeight(60);
    chartView->setMaximumHeight(view);
}

void HtmlViewWindow::formUnload()
{
    reportShown = false;
    sessionSignals().leaveColourWindows();
}

bool HtmlViewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == borderField) {
        if (event->type() == QEvent::FocusIn)
            borderField->selectAll();
        else if (event->type() == QEvent::FocusOut)
            onBorderEdited();
    } else if (watched == refreshButton && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        onClose();
        return true;
    }
    return ToolWindow::eventFilter(watched, event);
}

} // namespace tintara
