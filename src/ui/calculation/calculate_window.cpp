#include "ui/calculation/calculate_window.h"
#include "ui/calculation/stain_tab.h"
#include "io/program/program_services.h"

#include "core/colour/calculation_result.h"
#include "ui/calculation/calculate_links.h"
#include "ui/calculation/text_pane.h"
#include "ui/calculation/type_captions.h"
#include "core/targets/target_marks.h"
#include "core/base/settings_store.h"
#include "ui/base/session_signals.h"
#include "ui/calculation/score_sign_menu.h"
#include "ui/base/window_registry.h"
#include "core/colour/colour_types.h"
#include "core/colour/sort_methods.h"
#include "ui/base/twips.h"
#include "core/base/notices.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tintara {

namespace {

QColor qColour(ColorValue c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// The result files use CR LF; the boxes show plain line breaks.
QString shown(const std::string& fileText)
{
    QString s = QString::fromStdString(fileText);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

constexpr int kTabResult = 1;
constexpr int kTabRemark = 2;
constexpr int kTabScore = 3;
constexpr int kTabStain = 4;

} // namespace

SignBox::SignBox(QWidget* parent) : QWidget(parent)
{
    setToolTip("Mouse DblClick  {+} or {-}");
    setCursor(Qt::PointingHandCursor);
}

void SignBox::setText(const QString& text)
{
    text_ = text;
    update();
}

void SignBox::setBack(ColorValue colour)
{
    back_ = qColour(colour);
    update();
}

QSize SignBox::sizeHint() const { return QSize(22, 20); }

void SignBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), back_);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, text_);
}

void SignBox::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

frmCalculate* CalculateWindow() { return qobject_cast<frmCalculate*>(FindWindowByKey("frmCalculate")); }

frmCalculate::frmCalculate(AnalysisSession& owner, QWidget* parent)
    : ToolWindow("frmCalculate", "Calculate", parent), session_(owner)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);

    lblMethod = new QLabel("None", body());
    lblMethod->setObjectName("lblMethod");
    QFont bold = lblMethod->font();
    bold.setBold(true);
    lblMethod->setFont(bold);
    makeDraggable(lblMethod);
    layout->addWidget(lblMethod);

    buildTypes(body());
    buildPanes(body());

    auto* buttons = new QGridLayout;
    cmdSave = new QPushButton("Save result file", body());
    cmdClear = new QPushButton("Clear result calculate", body());
    cmdOkRGB = new QPushButton("Calculate by course of selected method", body());
    cmdExit = new QPushButton("Exit", body());
    cmdSave->setObjectName("cmdSave");
    cmdClear->setObjectName("cmdClear");
    cmdOkRGB->setObjectName("cmdOkRGB");
    cmdExit->setObjectName("cmdExit");
    cmdOkRGB->setDefault(true);
    buttons->addWidget(cmdOkRGB, 0, 0, 1, 2);
    buttons->addWidget(cmdSave, 1, 0);
    buttons->addWidget(cmdClear, 1, 1);
    buttons->addWidget(cmdExit, 2, 1);
    layout->addLayout(buttons);

    connect(cmdOkRGB, &QPushButton::clicked, this, &frmCalculate::cmdOkRGB_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmCalculate::cmdClear_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmCalculate::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmCalculate::cmdQuit_Click);
    connect(cmdCancel(), &QToolButton::clicked, this, [this] {
        booFormMax = false;
        sessionSignals().requestFindTargets();
    });

    // Counts belong to the targets they were made for; a newly chosen method brings its caption
    // and score, and is counted at once while the window is in view and the method has readers.
    SessionSignals& session = sessionSignals();
    connect(&session, &SessionSignals::targetsChangedSignal, this, &frmCalculate::targetsChanged);
    // A calculation of the session: the pointer is busy while it runs, the result file of the
    // program's folder goes when it begins, and its counts and marks are shown when it is done.
    connect(&session, &SessionSignals::calculationStartedSignal, this, [this] {
        showBusy(true);
        removeResultFile();
    });
    connect(&session, &SessionSignals::calculationEndedSignal, this, [this] { showBusy(false); });
    connect(&session, &SessionSignals::calculationRefusedSignal, this, [this] {
        if (!IsWindowOpen("frmCalculate"))
            hide();
    });
    connect(&session, &SessionSignals::resultsClearedSignal, this, [this] {
        clearShownResults();
        sessionSignals().showMarksChanged();
    });
    connect(&session, &SessionSignals::calculatedSignal, this, &frmCalculate::calculated);
    connect(&session, &SessionSignals::methodChosenSignal, this, [this](int method) {
        setMethodCaption(sortMethodInfo(method).caption);
        BuldScore();
        if (method == 0 || !isVisible() || isMinimized())
            return;
        if (!NoReadersDefined(notices(), false, method, session_.readers(), analysis().objGroupMin))
            cmdOkRGB_Click();
    });

    // Load: the remark starts empty each time, the score box option as stored, the result pane.
    SettingsStore& store = settings();
    showAllTargets(analysis().LiveTargets);
    store.setDia("cdRichTextBoxSetting", "");
    Check1->setChecked(leadingInteger(store.dia("cdCheckSaveHistoskore")) == 1);
    showPane(kTabResult);
    const int method = analysis().SortMethod;
    setMethodCaption(method == 0 ? std::string("Unsort")
                                 : (sortMethodInfo(analysis().SortMethod).caption));
    TextS1->setText(" ");
    TextS3->setText(" ");
    BuldScore();
    loading_ = false;
}

frmCalculate::~frmCalculate() { showBusy(false); }

void frmCalculate::showBusy(bool busy)
{
    if (busy && !busy_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy && busy_)
        QApplication::restoreOverrideCursor();
    busy_ = busy;
}

void frmCalculate::removeResultFile()
{
    const AppState& state = analysis();
    if (!state.paths.ProgramPath.empty())
        QFile::remove(QString::fromStdString(state.paths.ProgramPath + "/" + kResultsFileName));
}

void frmCalculate::buildTypes(QWidget* parent)
{
    auto* Frame5 = new QGroupBox("Identification of colour targets", parent);
    Frame5->setObjectName("Frame5");
    makeDraggable(Frame5);
    auto* grid = new QGridLayout(Frame5);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    auto* heading = new QLabel("Type                    Visible   Count", Frame5);
    heading->setObjectName("lblMira0");
    makeDraggable(heading);
    grid->addWidget(heading, 0, 0, 1, 4);

    auto* Frame8 = new QGroupBox("UnCalculate, [count]", parent);
    Frame8->setObjectName("Frame8");
    auto* grid8 = new QGridLayout(Frame8);
    grid8->setContentsMargins(6, 4, 6, 4);
    grid8->setHorizontalSpacing(10);

    for (int i = 0; i < 7; ++i) {
        QWidget* owner = i < 6 ? static_cast<QWidget*>(Frame5) : static_cast<QWidget*>(Frame8);
        QGridLayout* g = i < 6 ? grid : grid8;
        const int row = i < 6 ? i + 1 : 0;
        const size_t k = static_cast<size_t>(i);
        lblNom[k] = new QLabel(QString("%1.").arg(i + 1), owner);
        lblNom[k]->setObjectName(QString("lblNom%1").arg(i));
        ShapeEt[k] = new QFrame(owner);
        ShapeEt[k]->setObjectName(QString("ShapeEt%1").arg(i));
        ShapeEt[k]->setFixedSize(28, 14);
        ShapeEt[k]->setFrameShape(QFrame::Box);
        ShapeEt[k]->setAutoFillBackground(true);
        QPalette pal = ShapeEt[k]->palette();
        pal.setColor(QPalette::Window, qColour(kTypeFillColours[k]));
        ShapeEt[k]->setPalette(pal);
        chkVisible[k] = new QCheckBox(owner);
        chkVisible[k]->setObjectName(QString("chkVisible%1").arg(i));
        chkVisible[k]->setChecked(true);
        lblKs[k] = new QLabel("0", owner);
        lblKs[k]->setObjectName(QString("lblKs%1").arg(i));
        lblKs[k]->setMinimumWidth(60);
        lblKs[k]->installEventFilter(this);
        g->addWidget(lblNom[k], row, 0);
        g->addWidget(ShapeEt[k], row, 1);
        g->addWidget(chkVisible[k], row, 2);
        g->addWidget(lblKs[k], row, 3);
        connect(chkVisible[k], &QCheckBox::clicked, this, [this, i] { chkVisible_Click(i); });
    }
    ShowTypeLooks(lblNom, ShapeEt);

    auto* Frame1 = new QGroupBox("Calculate, [count]", parent);
    Frame1->setObjectName("Frame1");
    makeDraggable(Frame1);
    auto* totals = new QGridLayout(Frame1);
    totals->setContentsMargins(6, 4, 6, 4);
    totals->addWidget(new QLabel("Targets:", Frame1), 0, 0);
    lblSumColorAll = new QLabel("0", Frame1);
    lblSumColorAll->setObjectName("lblSumColorAll");
    totals->addWidget(lblSumColorAll, 0, 1);
    totals->addWidget(new QLabel("All:", Frame1), 1, 0);
    lblAllTarget = new QLabel("0", Frame1);
    lblAllTarget->setObjectName("lblAllTarget");
    totals->addWidget(lblAllTarget, 1, 1);

    auto* row = new QHBoxLayout;
    row->addWidget(Frame5, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(Frame8);
    right->addWidget(Frame1);
    right->addStretch(1);
    row->addLayout(right, 2);
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);
}

void frmCalculate::buildPanes(QWidget* parent)
{
    TabStrip1 = new QTabBar(parent);
    TabStrip1->setObjectName("TabStrip1");
    TabStrip1->setDrawBase(false);
    const std::array<std::pair<const char*, int>, 3> tabs = {{{" Result  ", kTabResult}, {" Score ", kTabScore}, {"  Remark  ", kTabRemark}}};
    for (const auto& [caption, tag] : tabs) {
        const int index = TabStrip1->addTab(caption);
        TabStrip1->setTabData(index, tag);
    }
    panes_ = new QStackedWidget(parent);
    panes_->setFrameShape(QFrame::StyledPanel);

    QFont mono("Courier New");
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(9);

    auto* Frame2 = new QWidget(panes_);
    Frame2->setObjectName("Frame2");
    auto* l2 = new QVBoxLayout(Frame2);
    l2->setContentsMargins(2, 2, 2, 2);
    TextS2 = new TextPane({150, QColor(Qt::white), mono}, Frame2);
    TextS2->setObjectName("TextS2");
    l2->addWidget(TextS2);

    auto* Frame3 = new QWidget(panes_);
    Frame3->setObjectName("Frame3");
    auto* l3 = new QVBoxLayout(Frame3);
    l3->setContentsMargins(2, 2, 2, 2);
    QFont remarkFont = font();
    remarkFont.setPointSize(11);
    TextS1 = new TextPane({150, QColor(255, 255, 192), remarkFont}, Frame3);
    TextS1->setObjectName("TextS1");
    l3->addWidget(TextS1);

    auto* Frame6 = new QWidget(panes_);
    Frame6->setObjectName("Frame6");
    auto* l6 = new QGridLayout(Frame6);
    l6->setContentsMargins(4, 2, 4, 2);
    l6->setHorizontalSpacing(4);
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        l6->addWidget(new QLabel(QString("Type %1").arg(i + 1), Frame6), 0, 2 * i, 1, 2, Qt::AlignCenter);
        lblTypePlus[k] = new SignBox(Frame6);
        lblTypePlus[k]->setObjectName(QString("lblTypePlus%1").arg(i));
        lblTypePlus[k]->setFixedSize(20, 20);
        lblTypeNom[k] = new QLineEdit("0", Frame6);
        lblTypeNom[k]->setObjectName(QString("lblTypeNom%1").arg(i));
        lblTypeNom[k]->setFixedWidth(30);
        lblTypeNom[k]->installEventFilter(this);
        l6->addWidget(lblTypePlus[k], 1, 2 * i);
        l6->addWidget(lblTypeNom[k], 1, 2 * i + 1);
        connect(lblTypePlus[k], &SignBox::doubleClicked, this, [this, i] { lblTypePlus_DblClick(i); });
        InstallScoreSignMenu(
            lblTypePlus[k], [box = lblTypePlus[k]] { return box->text().toStdString(); },
            [this, i](const std::string& sign) {
                if (lblTypePlus[static_cast<size_t>(i)]->text().toStdString() != sign)
                    lblTypePlus_DblClick(i);
            });
        connect(lblTypeNom[k], &QLineEdit::editingFinished, this, [this, i] { lblTypeNom_Validate(i); });
    }
    TextS3 = new TextPane({150, QColor(Qt::white), mono}, Frame6);
    TextS3->setObjectName("TextS3");
    l6->addWidget(TextS3, 2, 0, 1, 12);
    Check1 = new QCheckBox("Save score result", Frame6);
    Check1->setObjectName("Check1");
    Check1->setChecked(true);
    l6->addWidget(Check1, 3, 0, 1, 12);
    l6->setRowStretch(2, 1);

    panes_->addWidget(Frame2);
    panes_->addWidget(Frame3);
    panes_->addWidget(Frame6);
    stainTab = new StainTab(panes_);
    panes_->addWidget(stainTab);
    TabStrip1->setTabData(TabStrip1->addTab(" Stain "), kTabStain);
    panes_->setMinimumHeight(130);

    auto* layout = static_cast<QVBoxLayout*>(parent->layout());
    layout->addWidget(TabStrip1);
    layout->addWidget(panes_, 1);

    connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            showPane(TabStrip1->tabData(index).toInt());
    });
    connect(Check1, &QCheckBox::clicked, this,
            [this] { settings().setDia("cdCheckSaveHistoskore", Check1->isChecked() ? "1" : "0"); });
    connect(TextS1, &TextPane::validate, this, [this] { saveRemark(true); });
    connect(TextS2, &TextPane::validate, this, &frmCalculate::SaveScoreSetting);
    connect(TextS3, &TextPane::validate, this, &frmCalculate::SaveScoreSetting);
}

void frmCalculate::placeWindow()
{
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const int ty = TwipsPerPixelY();
    QWidget* sort = FindWindowByKey("objColor");
    QWidget* map = FindWindowByKey("objPnt");
    const int sortHeight = sort ? sort->frameGeometry().height() : 0;
    const int mapHeight = map ? map->frameGeometry().height() : 0;
    const int sortWidth = sort ? sort->frameGeometry().width() : 0;
    const int gap = TwipsToPixelsX(150);
    if ((area.height() * ty) >= 100 + (sortHeight + mapHeight + frameGeometry().height()) * ty)
        move(area.right() + 1 - width() - gap, sortHeight + mapHeight + TwipsToPixelsY(230));
    else
        move(area.right() + 1 - width() - sortWidth - gap, TwipsToPixelsY(230));
}

void frmCalculate::showPane(int tag)
{
    for (int i = 0; i < TabStrip1->count(); ++i)
        if (TabStrip1->tabData(i).toInt() == tag)
            TabStrip1->setCurrentIndex(i);
    if (tag == kTabResult) {
        panes_->setCurrentIndex(0);
    } else if (tag == kTabRemark) {
        panes_->setCurrentIndex(1);
        if (QWidget* w = TextS1->editor())
            w->setFocus();
    } else if (tag == kTabScore) {
        panes_->setCurrentIndex(2);
        if (QWidget* w = TextS3->editor())
            w->setFocus();
    } else if (tag == kTabStain) {
        panes_->setCurrentIndex(3);
    }
}

int frmCalculate::paneShown() const
{
    switch (panes_->currentIndex()) {
    case 1: return kTabRemark;
    case 2: return kTabScore;
    case 3: return kTabStain;
    default: return kTabResult;
    }
}

void frmCalculate::setMethodCaption(const std::string& caption) { lblMethod->setText(QString::fromStdString(caption)); }

void frmCalculate::showClassified(int count)
{
    classifiedShown_ = count;
    lblSumColorAll->setText(QString::number(count));
}

void frmCalculate::showAllTargets(int count)
{
    allTargetsShown_ = count;
    lblAllTarget->setText(QString::number(count));
}

void frmCalculate::cmdOkRGB_Click()
{
    std::array<bool, 7> visible{};
    for (size_t i = 0; i < 7; ++i)
        visible[i] = chkVisible[i]->isChecked();
    session_.calculate(session_.editor().links().picture(), session_.readers(), visible,
                               [] { QCoreApplication::processEvents(); });
    showBusy(false);
}

void frmCalculate::calculated(const CalculationResult& result)
{
    if (!result.started)
        return; // refused before it began: nothing was cleared
    mbooCalculate = true;
    setMethodCaption(sortMethodInfo(analysis().SortMethod).caption);
    showCalculation(result);
    if (result.completed)
        BuildResult();
    if (isVisible())
        activateWindow();
}

void frmCalculate::showCalculation(const CalculationResult& result)
{
    TargetEditor& editor = session_.editor();
    ShowTypeLooks(lblNom, ShapeEt);
    for (const CalcMark& mark : result.marks)
        editor.marks().add(mark.typeIndex, mark.left, mark.top, mark.diameter, ResultMarkFill(mark.typeIndex));
    const std::array<std::string, 7> captions = CountCaptions(result.counts, result.difference);
    for (size_t i = 0; i < 7; ++i) {
        lblKs[i]->setText(QString::fromStdString(captions[i]));
        if (!chkVisible[i]->isChecked())
            editor.marks().setShown(static_cast<int>(i), false);
    }
    showClassified(result.total);
    showAllTargets(analysis().LiveTargets);
    sessionSignals().showMarksChanged();
}

void frmCalculate::cmdClear_Click()
{
    session_.clearResults();
    removeResultFile();
}

void frmCalculate::clearShownResults()
{
    for (QLabel* count : lblKs)
        count->setText("0");
    showClassified(0);
    TextS2->setText(QString());
    // The positive share and score were made from the same counts: they go with them.
    TextS3->setText(" ");
    mbooCalculate = false;
}

void frmCalculate::targetsChanged()
{
    const AppState& state = analysis();
    bool counted = mbooCalculate || classifiedShown_ != 0 || state.CountDifference != 0;
    for (const int count : state.TypeCounts)
        counted = counted || count != 0;
    // Only the results go; the clear button's deleting of a file in the program's folder is
    // the user's own action, not a side effect of moving a target.
    if (counted)
        session_.clearResults();
    showAllTargets(state.LiveTargets);
}

void frmCalculate::chkVisible_Click(int type)
{
    const size_t k = static_cast<size_t>(type);
    const bool on = chkVisible[k]->isChecked();
    // The total counts the six colour types only; the unclassified box just shows or hides marks.
    if (type < kUnclassifiedIndex) {
        const int count = analysis().TypeCounts[k];
        showClassified(classifiedShown_ + (on ? count : -count));
    }
    session_.editor().marks().setShown(type, on);
    sessionSignals().showMarksChanged();
}

void frmCalculate::BuildResult()
{
    const AppState& state = analysis();
    ResultInput in;
    for (size_t i = 0; i < 6; ++i)
        in.counts[i] = state.TypeCounts[i];
    in.unclassified = state.TypeCounts[kUnclassifiedIndex];
    in.difference = state.CountDifference;
    in.classified = classifiedShown_;
    in.allTargets = allTargetsShown_;
    const ScoreSetting score = scoreSetting();
    in.signs = score.signs;
    in.weights = score.weights;
    const ResultTexts out = session_.buildResult(in);
    TextS2->setText(shown(out.results));
    TextS3->setText(shown(out.histoscore));
}

ScoreSetting frmCalculate::scoreSetting() const
{
    ScoreSetting s;
    for (size_t i = 0; i < 6; ++i) {
        s.signs[i] = lblTypePlus[i]->text().toStdString();
        s.weights[i] = lblTypeNom[i]->text().toStdString();
    }
    return s;
}

void frmCalculate::setSign(int type, const std::string& sign)
{
    SignBox* box = lblTypePlus[static_cast<size_t>(type)];
    box->setText(QString::fromStdString(sign));
    const ColorValue colour = SignColour(sign);
    if (colour >= 0)
        box->setBack(colour);
}

void frmCalculate::BuldScore()
{
    const int method = analysis().SortMethod;
    const ScoreSetting s = ScoreSettingOfLabel(session_.methodScore(method));
    for (size_t i = 0; i < 6; ++i) {
        setSign(static_cast<int>(i), s.signs[i]);
        lblTypeNom[i]->setText(QString::fromStdString(s.weights[i]));
    }
}

void frmCalculate::SaveScoreSetting()
{
    const ScoreSetting s = scoreSetting();
    StoreScoreSetting(s, settings());
    const int method = analysis().SortMethod;
    if (method >= 1)
        session_.keepMethodScore(method, ScoreLabelText(s));
}

void frmCalculate::lblTypePlus_DblClick(int type)
{
    setSign(type, ToggledSign(lblTypePlus[static_cast<size_t>(type)]->text().toStdString()));
    SaveScoreSetting();
    BuildResult();
}

void frmCalculate::lblTypeNom_Validate(int type)
{
    QLineEdit* box = lblTypeNom[static_cast<size_t>(type)];
    const QString kept = QString::fromStdString(ValidatedWeight(box->text().toStdString()));
    if (kept != box->text())
        box->setText(kept);
    SaveScoreSetting();
    BuildResult();
}

void frmCalculate::saveRemark(bool trimmed)
{
    QString remark = TextS1->text();
    if (trimmed)
        remark = remark.trimmed();
    settings().setDia("cdRichTextBoxSetting", remark.toStdString());
}

void frmCalculate::cmdSave_Click()
{
    saveRemark(true);
    sessionSignals().requestWorkFile(1);
}

void frmCalculate::minimise()
{
    booFormMax = false;
    sessionSignals().requestFindTargets();
    cmdCancel_Click();
}

void frmCalculate::saveSettings() { SaveScoreSetting(); }

void frmCalculate::formUnload()
{
    saveRemark(false);
    SaveScoreSetting();
}

void frmCalculate::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        minimise();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void frmCalculate::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // Opening the window calculates at once.
    if (firstShow_) {
        firstShow_ = false;
        cmdOkRGB_Click();
    }
}

void frmCalculate::changeEvent(QEvent* event)
{
    ToolWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !loading_) {
        try {
            BuldScore();
            BuildResult();
        } catch (const std::exception&) {
        }
    }
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        booFormMax = true;
}

bool frmCalculate::eventFilter(QObject* watched, QEvent* event)
{
    for (QLineEdit* box : lblTypeNom) {
        if (watched != box)
            continue;
        if (event->type() == QEvent::FocusIn)
            box->selectAll();
        else if (event->type() == QEvent::FocusOut)
            SaveScoreSetting();
    }
    for (QLabel* label : lblKs) {
        if (watched == label && event->type() == QEvent::MouseMove &&
            (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            DragFormByCaption(this);
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

} // namespace tintara
