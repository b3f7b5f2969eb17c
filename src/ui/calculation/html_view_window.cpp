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

frmViewHTML* HtmlViewWindow() { return qobject_cast<frmViewHTML*>(FindWindowByKey("frmViewHTML")); }

frmViewHTML::frmViewHTML(QWidget* parent) : ToolWindow("frmViewHTML", "View HTML", parent)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    lblMethod = new QLabel("None", body());
    lblMethod->setObjectName("lblMethod");
    QFont bold = lblMethod->font();
    bold.setBold(true);
    lblMethod->setFont(bold);
    makeDraggable(lblMethod);
    top->addWidget(lblMethod, 1);
    cmdMaximize = new QToolButton(body());
    cmdMaximize->setObjectName("cmdMaximize");
    cmdMaximize->setText(QString::fromUtf8("\u25b2"));
    cmdMaximize->setToolTip("Maximize");
    cmdMinimize = new QToolButton(body());
    cmdMinimize->setObjectName("cmdMinimize");
    cmdMinimize->setText(QString::fromUtf8("\u25bc"));
    cmdMinimize->setToolTip("Maximize");
    top->addWidget(cmdMaximize);
    top->addWidget(cmdMinimize);
    layout->addLayout(top);

    TabStrip2 = new QTabBar(body());
    TabStrip2->setObjectName("TabStrip2");
    TabStrip2->addTab(" HTML view of sorted targets ");
    TabStrip2->addTab("    G r a p h     ");
    layout->addWidget(TabStrip2);

    Frame1 = new QFrame(body());
    Frame1->setObjectName("Frame1");
    auto* l1 = new QVBoxLayout(Frame1);
    l1->setContentsMargins(0, 0, 0, 0);
    DHTMLEdit1 = new QTextBrowser(Frame1);
    DHTMLEdit1->setObjectName("DHTMLEdit1");
    DHTMLEdit1->setReadOnly(true);
    DHTMLEdit1->setOpenLinks(false);
    l1->addWidget(DHTMLEdit1);
    layout->addWidget(Frame1, 1);

    Frame2 = new QFrame(body());
    Frame2->setObjectName("Frame2");
    auto* l2 = new QGridLayout(Frame2);
    l2->setContentsMargins(0, 0, 0, 0);
    Text1 = new QLabel("H \n(HSL)", Frame2);
    Text1->setObjectName("Text1");
    Text1->setAlignment(Qt::AlignCenter);
    MSChart1 = new GraphView(Frame2);
    MSChart1->setObjectName("MSChart1");
    Text2 = new QLabel("Target (ID)", Frame2);
    Text2->setObjectName("Text2");
    Text2->setAlignment(Qt::AlignCenter);
    l2->addWidget(Text1, 0, 0);
    l2->addWidget(MSChart1, 0, 1);
    l2->addWidget(Text2, 1, 1);
    l2->setColumnStretch(1, 1);
    Frame2->hide();
    layout->addWidget(Frame2, 1);

    Frame3 = new QFrame(body());
    Frame3->setObjectName("Frame3");
    auto* l3 = new QHBoxLayout(Frame3);
    l3->setContentsMargins(0, 0, 0, 0);
    lblBorderCaption = new QLabel("Balance border  H", Frame3);
    lblBorderCaption->setObjectName("lblMira1");
    txtBorder = new QLineEdit("0.0", Frame3);
    txtBorder->setObjectName("txtBorder");
    txtBorder->setAlignment(Qt::AlignRight);
    txtBorder->setFixedWidth(70);
    QPalette yellow = txtBorder->palette();
    yellow.setColor(QPalette::Base, QColor(255, 255, 192));
    txtBorder->setPalette(yellow);
    txtBorder->installEventFilter(this);
    Check1 = new QCheckBox("Visible ", Frame3);
    Check1->setObjectName("Check1");
    cmdTyp = new QPushButton("&Type", Frame3);
    cmdTyp->setObjectName("cmdTyp");
    cmdTyp->hide();
    l3->addWidget(lblBorderCaption);
    l3->addWidget(txtBorder);
    l3->addWidget(Check1);
    l3->addStretch(1);
    l3->addWidget(cmdTyp);
    layout->addWidget(Frame3);

    lblWarn = new QLabel(kWarnText, body());
    lblWarn->setObjectName("lblWarn0");
    lblWarn->setWordWrap(true);
    QPalette red = lblWarn->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblWarn->setPalette(red);
    makeDraggable(lblWarn);
    layout->addWidget(lblWarn);

    auto* buttons = new QHBoxLayout;
    cmdSave = new QPushButton("Save", body());
    cmdSave->setObjectName("cmdSave");
    cmdSave->setToolTip("Save result file");
    cmdRefresh = new QPushButton("Refresh", body());
    cmdRefresh->setObjectName("cmdRefresh");
    cmdRefresh->installEventFilter(this);
    cmdExit = new QPushButton("Exit", body());
    cmdExit->setObjectName("cmdExit");
    cmdExit->setToolTip("Exit");
    buttons->addWidget(cmdSave);
    buttons->addStretch(1);
    buttons->addWidget(cmdRefresh);
    buttons->addWidget(cmdExit);
    layout->addLayout(buttons);

    connect(TabStrip2, &QTabBar::tabBarClicked, this, &frmViewHTML::TabStrip2_Click);
    connect(cmdTyp, &QPushButton::clicked, this, &frmViewHTML::ToggleChartType);
    connect(cmdSave, &QPushButton::clicked, this, &frmViewHTML::SaveResultFile);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmViewHTML::cmdRefresh_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmViewHTML::cmdQuit_Click);
    connect(cmdMaximize, &QToolButton::clicked, this, &frmViewHTML::cmdMaximize_Click);
    connect(cmdMinimize, &QToolButton::clicked, this, &frmViewHTML::cmdMinimize_Click);
    // A rebuilt report is shown while the view is.
    const auto showRebuilt = [this] {
        if (ShowForm)
            reportRebuilt();
    };
    connect(&sessionSignals(), &SessionSignals::colourModelRebuiltSignal, this, showRebuilt);
    connect(&sessionSignals(), &SessionSignals::readersChangedSignal, this, showRebuilt);
    connect(Check1, &QCheckBox::clicked, this, &frmViewHTML::Check1_Click);
    connect(txtBorder, &QLineEdit::returnPressed, this, &frmViewHTML::txtBorder_Enter);

    // Load.
    TabStrip2->setCurrentIndex(0);
    fillBorderAndCheck();
    SetLblBorder();
    ShowForm = true;
    loadReport();
}

frmViewHTML::~frmViewHTML() = default;

std::string frmViewHTML::tabCaption() const
{
    return sortMethodInfo(programSession().state().SortMethod).caption;
}

void frmViewHTML::placeWindow()
{
    resize(TwipsToPixelsX(kHtmlViewDesignWidth), TwipsToPixelsY(kHtmlViewDesignHeight));
    move(0, 0);
    cmdMinimize_Click();
}

void frmViewHTML::fillBorderAndCheck()
{
    txtBorder->setText(storedBorder());
    Check1->setChecked(leadingInteger(settings().dia("cdCheckSetting")) == 1);
}

void frmViewHTML::loadReport()
{
    QFile file(QString::fromStdString(ReportFilePath(analysis())));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QString html = QString::fromUtf8(file.readAll());
    if (html.trimmed().isEmpty())
        return;
    DHTMLEdit1->setHtml(QString::fromStdString(ReportForView(html.toStdString())));
}

void frmViewHTML::SetLblBorder()
{
    const BorderLabelState s = BorderLabelFor(analysis().SortMethod);
    if (s.caption)
        lblBorderCaption->setText(QString::fromStdString(*s.caption));
    TabStrip2->setEnabled(s.tabsEnabled);
    txtBorder->setEnabled(s.borderEnabled);
    if (!s.borderEnabled)
        txtBorder->setText(kBorderFieldEmpty);
    if (s.warnEnabled)
        lblWarn->setEnabled(*s.warnEnabled);
    lblMethod->setText(QString::fromStdString(tabCaption()));
}

void frmViewHTML::BuildGraf()
{
    const AppState& state = analysis();
    const std::vector<double> values = GraphValues(state.TargetRecords, state.SortMethod);
    if (values.empty()) {
        MSChart1->setValues({});
        Text1->hide();
        Text2->hide();
        return;
    }
    Text1->show();
    Text2->show();
    Text1->setText(QString::fromStdString(GraphSpecFor(state.SortMethod).axisCaption));
    // After a count each bar takes the mark colour of the type that counted its target.
    const frmCalculate* calculate = CalculateWindow();
    MSChart1->setBarTypes(calculate && calculate->mbooCalculate
                              ? GraphBarTypes(state.TargetRecords, programSession().lastMarks())
                              : std::vector<int>{});
    // The readers' limits of each type on the value drawn.
    std::vector<GraphLimit> limits;
    try {
        if (calculateLinks().readers)
            limits = GraphLimits(state.SortMethod, ComputeTypeRanges(state.SortMethod, calculateLinks().readers(),
                                                                     state.objGroupMin, state.objGroupMax));
    } catch (const ColourMathError&) {
        limits.clear(); // a type without a test has no limits to draw
    }
    MSChart1->setLimits(limits);
    MSChart1->setValues(values);
}

void frmViewHTML::ToggleChartType()
{
    if (chartState_ == 1) {
        MSChart1->setChartType(1);
        cmdTyp->setText("Ligne 3D");
        chartState_ = 2;
    } else {
        MSChart1->setChartType(4);
        cmdTyp->setText("Ligne 2D");
        chartState_ = 1;
    }
}

void frmViewHTML::TabStrip2_Click(int index)
{
    if (index < 0)
        return;
    BusyCursor busy;
    if (index == 0) {
        Frame1->show();
        Frame2->hide();
        cmdTyp->hide();
        chartState_ = 1;
        ToggleChartType();
        Check1->show();
    } else if (analysis().SortMethod != 0) {
        Frame1->hide();
        Frame2->show();
        cmdTyp->show();
        BuildGraf();
        Check1->hide();
    }
}

void frmViewHTML::cmdRefresh_Click()
{
    SetLblBorder();
    const int flag = Check1->isChecked() ? 1 : 0;
    RebuildReport();
    loadReport();
    if (TabStrip2->currentIndex() == 1)
        BuildGraf();
    calculationTargets().SetTargetMarkColours(flag);
    sessionSignals().showMarksChanged();
    lblMethod->setText(QString::fromStdString(tabCaption()));
    fillBorderAndCheck();
}

void frmViewHTML::reportRebuilt()
{
    loadReport();
    fillBorderAndCheck();
    SetLblBorder();
}

void frmViewHTML::txtBorder_Validate()
{
    const std::string text = BorderFieldText(txtBorder->text().toStdString());
    txtBorder->setText(QString::fromStdString(text));
    const std::string key = balanceBorderKey(analysis().SortMethod);
    settings().setDia(key, text);
    const std::string stored = settings().dia(key);
    sessionSignals().chooseBalanceBorder(QString::fromStdString(stored.empty() ? std::string(kBorderFieldEmpty) : stored));
}

void frmViewHTML::txtBorder_Enter()
{
    txtBorder_Validate();
    cmdRefresh_Click();
    txtBorder->setFocus();
}

void frmViewHTML::Check1_Click()
{
    settings().setDia("cdCheckSetting", Check1->isChecked() ? "1" : "0");
    cmdRefresh_Click();
    if (isVisible())
        setFocus();
}

void frmViewHTML::SaveResultFile()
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

void frmViewHTML::cmdMaximize_Click()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(width(), screen->geometry().height() - TwipsToPixelsY(800));
    cmdMinimize->show();
    cmdMaximize->hide();
    LayoutWindow();
}

void frmViewHTML::cmdMinimize_Click()
{
    resize(width(), TwipsToPixelsY(kHtmlViewDesignHeight));
    cmdMaximize->show();
    cmdMinimize->hide();
    LayoutWindow();
}

// The page follows the window's height; the window's own layout places the rest, so the view may
// shrink below its share rather than push the window beyond the height asked for.
void frmViewHTML::LayoutWindow()
{
    const HtmlViewLayout l = LayoutHtmlView(height(), height() * TwipsPerPixelY());
    const int view = std::max(60, TwipsToPixelsY(l.viewHeight));
    DHTMLEdit1->setMinimumHeight(60);
    DHTMLEdit1->setMaximumHeight(view);
    MSChart1->setMinimumHeight(60);
    MSChart1->setMaximumHeight(view);
}

void frmViewHTML::formUnload()
{
    ShowForm = false;
    sessionSignals().leaveColourWindows();
}

bool frmViewHTML::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtBorder) {
        if (event->type() == QEvent::FocusIn)
            txtBorder->selectAll();
        else if (event->type() == QEvent::FocusOut)
            txtBorder_Validate();
    } else if (watched == cmdRefresh && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cmdQuit_Click();
        return true;
    }
    return ToolWindow::eventFilter(watched, event);
}

} // namespace tintara
