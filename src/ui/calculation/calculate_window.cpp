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

constexpr int kResultPane = 1;
constexpr int kRemarkPane = 2;
constexpr int kScorePane = 3;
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

CalculateWindow* FindCalculateWindow() { return qobject_cast<CalculateWindow*>(FindWindowByKey("frmCalculate")); }

CalculateWindow::CalculateWindow(AnalysisSession& owner, QWidget* parent)
    : ToolWindow("frmCalculate", "Calculate", parent), session_(owner)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);

    methodLabel = new QLabel("None", body());
    methodLabel->setObjectName("lblMethod");
    QFont bold = methodLabel->font();
    bold.setBold(true);
    methodLabel->setFont(bold);
    makeDraggable(methodLabel);
    layout->addWidget(methodLabel);

    buildTypes(body());
    buildPanes(body());

    auto* buttons = new QGridLayout;
    saveButton = new QPushButton("Save result file", body());
    clearButton = new QPushButton("Clear result calculate", body());
    calculateButton = new QPushButton("Calculate by course of selected method", body());
    exitButton = new QPushButton("Exit", body());
    saveButton->setObjectName("cmdSave");
    clearButton->setObjectName("cmdClear");
    calculateButton->setObjectName("cmdOkRGB");
    exitButton->setObjectName("cmdExit");
    calculateButton->setDefault(true);
    buttons->addWidget(calculateButton, 0, 0, 1, 2);
    buttons->addWidget(saveButton, 1, 0);
    buttons->addWidget(clearButton, 1, 1);
    buttons->addWidget(exitButton, 2, 1);
    layout->addLayout(buttons);

    connect(calculateButton, &QPushButton::clicked, this, &CalculateWindow::onCalculate);
    connect(clearButton, &QPushButton::clicked, this, &CalculateWindow::onClear);
    connect(saveButton, &QPushButton::clicked, this, &CalculateWindow::onSave);
    connect(exitButton, &QPushButton::clicked, this, &CalculateWindow::onClose);
    connect(minimiseButton(), &QToolButton::clicked, this, [this] {
        expanded = false;
        sessionSignals().requestFindTargets();
    });

    // Counts belong to the targets they were made for; a newly chosen method brings its caption
    // and score, and is counted at once while the window is in view and the method has readers.
    SessionSignals& session = sessionSignals();
    connect(&session, &SessionSignals::targetsChangedSignal, this, &CalculateWindow::targetsChanged);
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
    connect(&session, &SessionSignals::calculatedSignal, this, &CalculateWindow::calculated);
    connect(&session, &SessionSignals::methodChosenSignal, this, [this](int method) {
        setMethodCaption(sortMethodInfo(method).caption);
        BuildScore();
        if (method == 0 || !isVisible() || isMinimized())
            return;
        if (!NoReadersDefined(notices(), false, method, session_.readers(), analysis().leftReaders))
            onCalculate();
    });

    // Load: the remark starts empty each time, the score box option as stored, the result pane.
    SettingsStore& store = settings();
    showAllTargets(analysis().LiveTargets);
    store.setDia("cdRichTextBoxSetting", "");
    saveScoreBox->setChecked(leadingInteger(store.dia("cdCheckSaveHistoskore")) == 1);
    showPane(kResultPane);
    const int method = analysis().SortMethod;
    setMethodCaption(method == 0 ? std::string("Unsort")
                                 : (sortMethodInfo(analysis().SortMethod).caption));
    remarkPane->setText(" ");
    scorePane->setText(" ");
    BuildScore();
    loading_ = false;
}

CalculateWindow::~CalculateWindow() { showBusy(false); }

void CalculateWindow::showBusy(bool busy)
{
    if (busy && !busy_)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!busy && busy_)
        QApplication::restoreOverrideCursor();
    busy_ = busy;
}

void CalculateWindow::removeResultFile()
{
    const AppState& state = analysis();
    if (!state.paths.ProgramPath.empty())
        QFile::remove(QString::fromStdString(state.paths.ProgramPath + "/" + kResultsFileName));
}

void CalculateWindow::buildTypes(QWidget* parent)
{
    auto* typesFrame = new QGroupBox("Identification of colour targets", parent);
    typesFrame->setObjectName("Frame5");
    makeDraggable(typesFrame);
    auto* grid = new QGridLayout(typesFrame);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    auto* heading = new QLabel("Type                    Visible   Count", typesFrame);
    heading->setObjectName("lblMira0");
    makeDraggable(heading);
    grid->addWidget(heading, 0, 0, 1, 4);

    auto* unclassifiedFrame = new QGroupBox("UnCalculate, [count]", parent);
    unclassifiedFrame->setObjectName("Frame8");
    auto* grid8 = new QGridLayout(unclassifiedFrame);
    grid8->setContentsMargins(6, 4, 6, 4);
    grid8->setHorizontalSpacing(10);

    for (int i = 0; i < 7; ++i) {
        QWidget* owner = i < 6 ? static_cast<QWidget*>(typesFrame) : static_cast<QWidget*>(unclassifiedFrame);
        QGridLayout* g = i < 6 ? grid : grid8;
        const int row = i < 6 ? i + 1 : 0;
        const size_t k = static_cast<size_t>(i);
        typeNumberLabels[k] = new QLabel(QString("%1.").arg(i + 1), owner);
        typeNumberLabels[k]->setObjectName(QString("lblNom%1").arg(i));
        typeSwatches[k] = new QFrame(owner);
        typeSwatches[k]->setObjectName(QString("ShapeEt%1").arg(i));
        typeSwatches[k]->setFixedSize(28, 14);
        typeSwatches[k]->setFrameShape(QFrame::Box);
        typeSwatches[k]->setAutoFillBackground(true);
        QPalette pal = typeSwatches[k]->palette();
        pal.setColor(QPalette::Window, qColour(kTypeFillColours[k]));
        typeSwatches[k]->setPalette(pal);
        visibleBoxes[k] = new QCheckBox(owner);
        visibleBoxes[k]->setObjectName(QString("chkVisible%1").arg(i));
        visibleBoxes[k]->setChecked(true);
        countLabels[k] = new QLabel("0", owner);
        countLabels[k]->setObjectName(QString("lblKs%1").arg(i));
        countLabels[k]->setMinimumWidth(60);
        makeDraggable(countLabels[k]);
        g->addWidget(typeNumberLabels[k], row, 0);
        g->addWidget(typeSwatches[k], row, 1);
        g->addWidget(visibleBoxes[k], row, 2);
        g->addWidget(countLabels[k], row, 3);
        connect(visibleBoxes[k], &QCheckBox::clicked, this, [this, i] { onVisibleToggled(i); });
    }
    ShowTypeLooks(typeNumberLabels, typeSwatches);

    auto* totalsFrame = new QGroupBox("Calculate, [count]", parent);
    totalsFrame->setObjectName("Frame1");
    makeDraggable(totalsFrame);
    auto* totals = new QGridLayout(totalsFrame);
    totals->setContentsMargins(6, 4, 6, 4);
    totals->addWidget(new QLabel("Targets:", totalsFrame), 0, 0);
    countedTargetsLabel = new QLabel("0", totalsFrame);
    countedTargetsLabel->setObjectName("lblSumColorAll");
    totals->addWidget(countedTargetsLabel, 0, 1);
    totals->addWidget(new QLabel("All:", totalsFrame), 1, 0);
    allTargetsLabel = new QLabel("0", totalsFrame);
    allTargetsLabel->setObjectName("lblAllTarget");
    totals->addWidget(allTargetsLabel, 1, 1);

    auto* row = new QHBoxLayout;
    row->addWidget(typesFrame, 3);
    auto* right = new QVBoxLayout;
    right->addWidget(unclassifiedFrame);
    right->addWidget(totalsFrame);
    right->addStretch(1);
    row->addLayout(right, 2);
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);
}

void CalculateWindow::buildPanes(QWidget* parent)
{
    paneTabs = new QTabBar(parent);
    paneTabs->setObjectName("TabStrip1");
    paneTabs->setDrawBase(false);
    const std::array<std::pair<const char*, int>, 3> tabs = {{{" Result  ", kResultPane}, {" Score ", kScorePane}, {"  Remark  ", kRemarkPane}}};
    for (const auto& [caption, tag] : tabs) {
        const int index = paneTabs->addTab(caption);
        paneTabs->setTabData(index, tag);
    }
    panes_ = new QStackedWidget(parent);
    panes_->setFrameShape(QFrame::StyledPanel);

    QFont mono("Courier New");
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(9);

    auto* resultFrame = new QWidget(panes_);
    resultFrame->setObjectName("Frame2");
    auto* l2 = new QVBoxLayout(resultFrame);
    l2->setContentsMargins(2, 2, 2, 2);
    resultPane = new TextPane({150, QColor(Qt::white), mono}, resultFrame);
    resultPane->setObjectName("TextS2");
    l2->addWidget(resultPane);

    auto* remarkFrame = new QWidget(panes_);
    remarkFrame->setObjectName("Frame3");
    auto* l3 = new QVBoxLayout(remarkFrame);
    l3->setContentsMargins(2, 2, 2, 2);
    QFont remarkFont = font();
    remarkFont.setPointSize(11);
    remarkPane = new TextPane({150, QColor(255, 255, 192), remarkFont}, remarkFrame);
    remarkPane->setObjectName("TextS1");
    l3->addWidget(remarkPane);

    auto* scoreFrame = new QWidget(panes_);
    scoreFrame->setObjectName("Frame6");
    auto* l6 = new QGridLayout(scoreFrame);
    l6->setContentsMargins(4, 2, 4, 2);
    l6->setHorizontalSpacing(4);
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        l6->addWidget(new QLabel(QString("Type %1").arg(i + 1), scoreFrame), 0, 2 * i, 1, 2, Qt::AlignCenter);
        scoreSigns[k] = new SignBox(scoreFrame);
        scoreSigns[k]->setObjectName(QString("lblTypePlus%1").arg(i));
        scoreSigns[k]->setFixedSize(20, 20);
        scoreWeights[k] = new QLineEdit("0", scoreFrame);
        scoreWeights[k]->setObjectName(QString("lblTypeNom%1").arg(i));
        scoreWeights[k]->setFixedWidth(30);
        scoreWeights[k]->installEventFilter(this);
        l6->addWidget(scoreSigns[k], 1, 2 * i);
        l6->addWidget(scoreWeights[k], 1, 2 * i + 1);
        connect(scoreSigns[k], &SignBox::doubleClicked, this, [this, i] { onSignDoubleClick(i); });
        InstallScoreSignMenu(
            scoreSigns[k], [box = scoreSigns[k]] { return box->text().toStdString(); },
            [this, i](const std::string& sign) {
                if (scoreSigns[static_cast<size_t>(i)]->text().toStdString() != sign)
                    onSignDoubleClick(i);
            });
        connect(scoreWeights[k], &QLineEdit::editingFinished, this, [this, i] { onWeightEdited(i); });
    }
    scorePane = new TextPane({150, QColor(Qt::white), mono}, scoreFrame);
    scorePane->setObjectName("TextS3");
    l6->addWidget(scorePane, 2, 0, 1, 12);
    saveScoreBox = new QCheckBox("Save score result", scoreFrame);
    saveScoreBox->setObjectName("Check1");
    saveScoreBox->setChecked(true);
    l6->addWidget(saveScoreBox, 3, 0, 1, 12);
    l6->setRowStretch(2, 1);

    panes_->addWidget(resultFrame);
    panes_->addWidget(remarkFrame);
    panes_->addWidget(scoreFrame);
    stainTab = new StainTab(panes_);
    panes_->addWidget(stainTab);
    paneTabs->setTabData(paneTabs->addTab(" Stain "), kTabStain);
    panes_->setMinimumHeight(130);

    auto* layout = static_cast<QVBoxLayout*>(parent->layout());
    layout->addWidget(paneTabs);
    layout->addWidget(panes_, 1);

    connect(paneTabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            showPane(paneTabs->tabData(index).toInt());
    });
    connect(saveScoreBox, &QCheckBox::clicked, this,
            [this] { settings().setDia("cdCheckSaveHistoskore", saveScoreBox->isChecked() ? "1" : "0"); });
    connect(remarkPane, &TextPane::validate, this, [this] { saveRemark(true); });
    connect(resultPane, &TextPane::validate, this, &CalculateWindow::SaveScoreSetting);
    connect(scorePane, &TextPane::validate, this, &CalculateWindow::SaveScoreSetting);
}

void CalculateWindow::placeWindow()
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

void CalculateWindow::showPane(int tag)
{
    for (int i = 0; i < paneTabs->count(); ++i)
        if (paneTabs->tabData(i).toInt() == tag)
            paneTabs->setCurrentIndex(i);
    if (tag == kResultPane) {
        panes_->setCurrentIndex(0);
    } else if (tag == kRemarkPane) {
        panes_->setCurrentIndex(1);
        if (QWidget* w = remarkPane->editor())
            w->setFocus();
    } else if (tag == kScorePane) {
        panes_->setCurrentIndex(2);
        if (QWidget* w = scorePane->editor())
            w->setFocus();
    } else if (tag == kTabStain) {
        panes_->setCurrentIndex(3);
    }
}

int CalculateWindow::paneShown() const
{
    switch (panes_->currentIndex()) {
    case 1: return kRemarkPane;
    case 2: return kScorePane;
    case 3: return kTabStain;
    default: return kResultPane;
    }
}

void CalculateWindow::setMethodCaption(const std::string& caption) { methodLabel->setText(QString::fromStdString(caption)); }

void CalculateWindow::showClassified(int count)
{
    classifiedShown_ = count;
    countedTargetsLabel->setText(QString::number(count));
}

void CalculateWindow::showAllTargets(int count)
{
    allTargetsShown_ = count;
    allTargetsLabel->setText(QString::number(count));
}

void CalculateWindow::onCalculate()
{
    std::array<bool, 7> visible{};
    for (size_t i = 0; i < 7; ++i)
        visible[i] = visibleBoxes[i]->isChecked();
    session_.calculate(session_.editor().links().picture(), session_.readers(), visible,
                               [] { QCoreApplication::processEvents(); });
    showBusy(false);
}

void CalculateWindow::calculated(const CalculationResult& result)
{
    if (!result.started)
        return; // refused before it began: nothing was cleared
    resultsShown = true;
    setMethodCaption(sortMethodInfo(analysis().SortMethod).caption);
    showCalculation(result);
    if (result.completed)
        ShowResultTexts();
    if (isVisible())
        activateWindow();
}

void CalculateWindow::showCalculation(const CalculationResult& result)
{
    TargetEditor& editor = session_.editor();
    ShowTypeLooks(typeNumberLabels, typeSwatches);
    for (const CalcMark& mark : result.marks)
        editor.marks().add(mark.typeIndex, mark.left, mark.top, mark.diameter, ResultMarkFill(mark.typeIndex));
    const std::array<std::string, 7> captions = CountCaptions(result.counts, result.difference);
    for (size_t i = 0; i < 7; ++i) {
        countLabels[i]->setText(QString::fromStdString(captions[i]));
        if (!visibleBoxes[i]->isChecked())
            editor.marks().setShown(static_cast<int>(i), false);
    }
    showClassified(result.total);
    showAllTargets(analysis().LiveTargets);
    sessionSignals().showMarksChanged();
}

void CalculateWindow::onClear()
{
    session_.clearResults();
    removeResultFile();
}

void CalculateWindow::clearShownResults()
{
    for (QLabel* count : countLabels)
        count->setText("0");
    showClassified(0);
    resultPane->setText(QString());
    // The positive share and score were made from the same counts: they go with them.
    scorePane->setText(" ");
    resultsShown = false;
}

void CalculateWindow::targetsChanged()
{
    const AppState& state = analysis();
    bool counted = resultsShown || classifiedShown_ != 0 || state.CountDifference != 0;
    for (const int count : state.TypeCounts)
        counted = counted || count != 0;
    // Only the results go; the clear button's deleting of a file in the program's folder is
    // the user's own action, not a side effect of moving a target.
    if (counted)
        session_.clearResults();
    showAllTargets(state.LiveTargets);
}

void CalculateWindow::onVisibleToggled(int type)
{
    const size_t k = static_cast<size_t>(type);
    const bool on = visibleBoxes[k]->isChecked();
    // The total counts the six colour types only; the unclassified box just shows or hides marks.
    if (type < kUnclassifiedIndex) {
        const int count = analysis().TypeCounts[k];
        showClassified(classifiedShown_ + (on ? count : -count));
    }
    session_.editor().marks().setShown(type, on);
    sessionSignals().showMarksChanged();
}

void CalculateWindow::ShowResultTexts()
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
    resultPane->setText(shown(out.results));
    scorePane->setText(shown(out.histoscore));
}

ScoreSetting CalculateWindow::scoreSetting() const
{
    ScoreSetting s;
    for (size_t i = 0; i < 6; ++i) {
        s.signs[i] = scoreSigns[i]->text().toStdString();
        s.weights[i] = scoreWeights[i]->text().toStdString();
    }
    return s;
}

void CalculateWindow::setSign(int type, const std::string& sign)
{
    SignBox* box = scoreSigns[static_cast<size_t>(type)];
    box->setText(QString::fromStdString(sign));
    const ColorValue colour = SignColour(sign);
    if (colour >= 0)
        box->setBack(colour);
}

void CalculateWindow::BuildScore()
{
    const int method = analysis().SortMethod;
    const ScoreSetting s = ScoreSettingOfLabel(session_.methodScore(method));
    for (size_t i = 0; i < 6; ++i) {
        setSign(static_cast<int>(i), s.signs[i]);
        scoreWeights[i]->setText(QString::fromStdString(s.weights[i]));
    }
}

void CalculateWindow::SaveScoreSetting()
{
    const ScoreSetting s = scoreSetting();
    StoreScoreSetting(s, settings());
    const int method = analysis().SortMethod;
    if (method >= 1)
        session_.keepMethodScore(method, ScoreLabelText(s));
}

void CalculateWindow::onSignDoubleClick(int type)
{
    setSign(type, ToggledSign(scoreSigns[static_cast<size_t>(type)]->text().toStdString()));
    SaveScoreSetting();
    ShowResultTexts();
}

void CalculateWindow::onWeightEdited(int type)
{
    QLineEdit* box = scoreWeights[static_cast<size_t>(type)];
    const QString kept = QString::fromStdString(ValidatedWeight(box->text().toStdString()));
    if (kept != box->text())
        box->setText(kept);
    SaveScoreSetting();
    ShowResultTexts();
}

void CalculateWindow::saveRemark(bool trimmed)
{
    QString remark = remarkPane->text();
    if (trimmed)
        remark = remark.trimmed();
    settings().setDia("cdRichTextBoxSetting", remark.toStdString());
}

void CalculateWindow::onSave()
{
    saveRemark(true);
    // A result file without results would look like a count of nothing.
    if (!session_.hasResults() && !notices().askToDiscard(kSaveWithoutResultsQuestion, "Information", false))
        return;
    sessionSignals().requestWorkFile(1);
}

void CalculateWindow::minimise()
{
    expanded = false;
    sessionSignals().requestFindTargets();
    onMinimise();
}

void CalculateWindow::saveSettings() { SaveScoreSetting(); }

void CalculateWindow::formUnload()
{
    saveRemark(false);
    SaveScoreSetting();
}

void CalculateWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        minimise();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void CalculateWindow::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    // Opening the window calculates at once.
    if (firstShow_) {
        firstShow_ = false;
        onCalculate();
    }
}

void CalculateWindow::changeEvent(QEvent* event)
{
    ToolWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !loading_) {
        try {
            BuildScore();
            ShowResultTexts();
        } catch (const std::exception&) {
        }
    }
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        expanded = true;
}

bool CalculateWindow::eventFilter(QObject* watched, QEvent* event)
{
    for (QLineEdit* box : scoreWeights) {
        if (watched != box)
            continue;
        if (event->type() == QEvent::FocusIn)
            box->selectAll();
        else if (event->type() == QEvent::FocusOut)
            SaveScoreSetting();
    }
    return ToolWindow::eventFilter(watched, event);
}

} // namespace tintara
