#include "ui/colour/sort_methods_window.h"
#include "ui/colour/type_looks_dialog.h"
#include "io/program/program_services.h"

#include "core/colour/colour_measures.h"
#include "core/colour/reader_lookup.h"
#include "core/colour/sort_methods.h"
#include "ui/colour/colour_windows.h"
#include "core/targets/target_marks.h"
#include "core/targets/target_size.h"
#include "ui/targets/diameter_window.h"
#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"
#include "ui/base/twips.h"
#include "core/base/notices.h"
#include "core/program/setup_file_rules.h"
#include "ui/dialogs/setup_file_dialog.h"
#include "ui/base/modal_runner.h"
#include "ui/base/session_signals.h"
#include "core/main_window/zoom.h"

#include <utility>

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tintara {

namespace {

QColor qcolour(ColorValue c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// The tabs in their order on the strip; the unsorted view is the last one.
constexpr int kMethodTabs[] = {1, 2, 3, 4, 5, 8, 9, 11, 12, 13, 0};
constexpr int kTabCount = static_cast<int>(std::size(kMethodTabs));

QString qtext(const std::string& s) { return QString::fromStdString(s); }

QPushButton* button(const QString& text, const QString& tip, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Eleven method tabs in the usual tab spacing make the window wider than a common screen leaves
// beside the main window; a smaller caption font and tighter padding keep every caption whole.
class CompactTabStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 8;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

void makeCompact(QTabBar* tabs)
{
    auto* style = new CompactTabStyle(QApplication::style()->name());
    style->setParent(tabs);
    tabs->setStyle(style);
    QFont small = tabs->font();
    if (small.pointSizeF() > 8.0)
        small.setPointSizeF(8.0);
    tabs->setFont(small);
}

void setBack(QLabel* label, ColorValue colour)
{
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, qcolour(colour));
    label->setPalette(p);
}

} // namespace

ReaderPicture::ReaderPicture(QWidget* parent) : QWidget(parent)
{
    setFixedSize(TwipsToPixelsX(900), TwipsToPixelsY(480));
    setCursor(Qt::PointingHandCursor);
}

void ReaderPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ColorValue colour = side ? side->colour : kUnsetColor;
    p.fillRect(rect(), qcolour(colour));
    p.setPen(QColor(128, 128, 128));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!side)
        return;
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    p.setPen(qcolour(ContrastTextColor(colour)));
    if (side->squareShown && !side->squareCaption.empty())
        p.drawText(rect().adjusted(3, 1, -2, -2), Qt::AlignLeft | Qt::AlignTop, qtext(side->squareCaption));
    if (side->colourCaptionShown)
        p.drawText(rect().adjusted(2, 1, -3, -2), Qt::AlignRight | Qt::AlignBottom, qtext(side->colourCaption));
    else if (side->previewShown)
        p.drawText(rect().adjusted(2, 1, -3, -2), Qt::AlignRight | Qt::AlignBottom, qtext(side->preview));
    if (borderMark) {
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(width() - 2, 0, width() - 2, height());
    }
}

void ReaderPicture::mousePressEvent(QMouseEvent*) { emit clicked(); }

SortMethodsWindow::SortMethodsWindow(QWidget* parent) : SortMethodsWindow(programSession(), parent) {}

SortMethodsWindow::SortMethodsWindow(AnalysisSession& session, QWidget* parent)
    : ToolWindow("objColor", "Sort methods", parent), session_(session), model_(session.startReaderModel())
{
    session_.prepareReaders();
    // The unsorted view's diameter is the one the targets have now (12 before any is set).
    session_.keepMethodDiameters(TemplateDiameter(static_cast<int>(session_.editor().table().templateDiameter())));

    closeButton()->setEnabled(false);
    methodLabel = new QLabel("None", titleLabel()->parentWidget());
    methodLabel->setObjectName("lblMethod");
    methodLabel->setStyleSheet("color: white;");
    static_cast<QHBoxLayout*>(titleLabel()->parentWidget()->layout())->insertWidget(1, methodLabel);
    makeDraggable(methodLabel);

    methodTabs = new QTabBar(body());
    methodTabs->setObjectName("TabStrip1");
    methodTabs->blockSignals(true);
    for (int method : kMethodTabs)
        methodTabs->addTab(qtext(sortMethodInfo(method).caption));
    methodTabs->blockSignals(false);
    methodTabs->setExpanding(false);
    methodTabs->setFocusPolicy(Qt::NoFocus);
    makeCompact(methodTabs);
    connect(methodTabs, &QTabBar::currentChanged, this, &SortMethodsWindow::tabChanged);

    readersFrame = new QGroupBox(" Change colour group", body());
    readersFrame->setObjectName("Frame2");
    buildReaders(readersFrame);
    noMethodFrame = new QGroupBox(body());
    noMethodFrame->setObjectName("Frame3");
    auto* label4 = new QLabel("Please select sort method", noMethodFrame);
    label4->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(noMethodFrame))->addWidget(label4);

    previousTypeButton = button("<<", "Steps follow readers right", body(), "cmdLeft");
    leftReaderButton = button("Min", "Left border reader", body(), "cmdMin");
    undoButton = button("Undo", "Undo colour", body(), "cmdUndo");
    rightReaderButton = button("Max", "Right border reader", body(), "cmdMax");
    nextTypeButton = button(">>", "Steps follow readers left", body(), "cmdRight");
    undoButton->setEnabled(false);

    chosenFrame = new QGroupBox("Average colour of target -          ID -        ", body());
    chosenFrame->setObjectName("Frame5");
    chosenColourBox = new QLabel(chosenFrame);
    chosenColourBox->setObjectName("picTarg");
    chosenColourBox->setFixedSize(TwipsToPixelsX(600), TwipsToPixelsY(400));
    chosenColourBox->setFrameShape(QFrame::Box);
    setBack(chosenColourBox, kUnsetColor);
    chosenNumberLabel = new QLabel("0", chosenFrame);
    chosenNumberLabel->setObjectName("lblTarg");
    chosenSquareLabel = new QLabel("0", chosenFrame);
    chosenSquareLabel->setObjectName("lblID");
    chosenHueLabel = new QLabel(chosenFrame);
    chosenHueLabel->setObjectName("lblHColor");
    chosenSaturationLabel = new QLabel(chosenFrame);
    chosenSaturationLabel->setObjectName("lblSColor");
    chosenLightnessLabel = new QLabel(chosenFrame);
    chosenLightnessLabel->setObjectName("lblLColor");
    auto* chosen = new QGridLayout(chosenFrame);
    chosen->setContentsMargins(4, 2, 4, 2);
    chosen->addWidget(chosenColourBox, 0, 0, 3, 1);
    chosen->addWidget(new QLabel("Target", chosenFrame), 0, 1);
    chosen->addWidget(chosenNumberLabel, 0, 2);
    chosen->addWidget(new QLabel("ID", chosenFrame), 0, 3);
    chosen->addWidget(chosenSquareLabel, 0, 4);
    chosen->addWidget(new QLabel("Convert RGB to HSL", chosenFrame), 1, 1, 1, 4);
    auto* hsl = new QHBoxLayout;
    for (auto [caption, value] : {std::pair{"H-", chosenHueLabel}, {"S-", chosenSaturationLabel}, {"L-", chosenLightnessLabel}}) {
        hsl->addWidget(new QLabel(caption, chosenFrame));
        value->setMinimumWidth(54);
        hsl->addWidget(value);
    }
    chosen->addLayout(hsl, 2, 1, 1, 4);
    makeDraggable(chosenFrame);

    diameterValueLabel = new QLabel("0", body());
    diameterValueLabel->setObjectName("lblDiam");
    diameterValueLabel->setFrameShape(QFrame::Box);
    diameterValueLabel->setMinimumWidth(28);
    clearTypeButton = button("Clear", "Clear reader", body(), "cmdClearRGB");
    loadButton = button("Load", "Load setup all readers", body(), "cmdLoad");
    saveButton = button("Save", "Save setup all readers", body(), "cmdSave");
    refreshButton = button("Refresh", QString(), body(), "cmdRefresh");
    QPushButton* typeLooks = button("Types", "Names and mark colours of the types, saved with the setup", body(), "cmdTypeLooks");
    connect(typeLooks, &QPushButton::clicked, this, [this] { EditTypeLooks(this); });

    auto* steps = new QHBoxLayout;
    for (QPushButton* b : {previousTypeButton, leftReaderButton, undoButton, rightReaderButton, nextTypeButton})
        steps->addWidget(b);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Diameter - ", body()));
    bottom->addWidget(diameterValueLabel);
    bottom->addStretch(1);
    for (QPushButton* b : {typeLooks, clearTypeButton, loadButton, saveButton, refreshButton})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(methodTabs);
    layout->addWidget(new QLabel("Left and Right border for colour group", body()));
    layout->addWidget(readersFrame);
    layout->addWidget(noMethodFrame);
    layout->addLayout(steps);
    layout->addWidget(chosenFrame);
    layout->addLayout(bottom);
    makeDraggable(readersFrame);

    connect(previousTypeButton, &QPushButton::clicked, this, &SortMethodsWindow::onPreviousType);
    connect(nextTypeButton, &QPushButton::clicked, this, &SortMethodsWindow::onNextType);
    connect(leftReaderButton, &QPushButton::clicked, this, [this] { TakeChosenAsReader(kLeftReader); });
    connect(rightReaderButton, &QPushButton::clicked, this, [this] { TakeChosenAsReader(kRightReader); });
    connect(undoButton, &QPushButton::clicked, this, &SortMethodsWindow::onUndo);
    connect(clearTypeButton, &QPushButton::clicked, this, &SortMethodsWindow::onClearType);
    connect(refreshButton, &QPushButton::clicked, this, &SortMethodsWindow::onRefresh);
    connect(saveButton, &QPushButton::clicked, this, &SortMethodsWindow::onSave);
    connect(loadButton, &QPushButton::clicked, this, &SortMethodsWindow::loadReaders);
    connect(minimiseButton(), &QToolButton::clicked, this, [] { ReturnToInsertAndMove(); });

    // The session's requests that concern this window: the unsorted view (from the colour map
    // or before detection replaces the targets), a corrected picture, a zoom chosen for the method.
    SessionSignals& heard = sessionSignals();
    connect(&heard, &SessionSignals::balanceBorderPlacedSignal, this, [this](int type) { SetBorder(type); });
    // Sort-method setup files hold this window's readers.
    connect(&heard, &SessionSignals::setupFileSavingSignal, this, [this](int mode, const QString& file) {
        if (mode == kSaveSortMethod)
            writeSetupFile(file.toStdString());
    });
    connect(&heard, &SessionSignals::setupFileOpeningSignal, this, [this](int mode, const QString& file) {
        if (mode == kOpenSortMethod)
            readSetupFile(file.toStdString());
    });
    connect(&heard, &SessionSignals::unsortRequestedSignal, this, [this](bool keepShownReaders) {
        if (keepShownReaders)
            readersEdited(true);
        selectMethod(0);
    });
    connect(&heard, &SessionSignals::pictureReplacedSignal, this, [this] {
        // The unsorted tab is shown once, as after a new picture, and the method stays what it was.
        const int kept = analysis().SortMethod;
        readersEdited(true);
        selectMethod(0);
        session_.setCurrentMethod(kept);
    });
    connect(&heard, &SessionSignals::zoomChosen, this,
            [this](const QString& zoomText) { model_.zoomLabel(analysis().SortMethod) = zoomText.toStdString(); });
    // The chosen target follows the colour map's square and the first target sampled; the map's
    // reader keys work here.
    connect(&heard, &SessionSignals::mapSquareChosen, this, [this](ColorValue colour, int square, int number) {
        setChosen(colour, square);
        showChosenValues(colour);
        if (number > 0)
            setChosenNumber(QString::number(number));
    });
    connect(&heard, &SessionSignals::firstTargetShown, this, [this](ColorValue colour, bool onlyTarget) {
        setChosen(colour, 1);
        if (onlyTarget)
            setChosenNumber("1");
        showChosenValues(colour);
    });
    connect(&heard, &SessionSignals::readersCommanded, this, [this](SessionSignals::ReaderCommand command) {
        using Command = SessionSignals::ReaderCommand;
        switch (command) {
        case Command::TakeLeft: TakeChosenAsReader(kLeftReader); break;
        case Command::TakeRight: TakeChosenAsReader(kRightReader); break;
        case Command::PriorType: SelectType(model_.priorType()); break;
        case Command::NextType: SelectType(model_.nextType()); break;
        case Command::Clear: onClearType(); break;
        }
    });
    connect(&heard, &SessionSignals::unsortedShown, this, &SortMethodsWindow::unsortCaptions);
    connect(&heard, &SessionSignals::allClearedShown, this, [this] {
        hideReaderLabels();
        keepReadersOnView();
        resetChosen(QString::fromStdString(model_.chosen.number));
    });
    // Targets went under the current method: it sorts them again.
    connect(&heard, &SessionSignals::sortAgainSignal, this, &SortMethodsWindow::reselectCurrentTab);
    // The diameter kept with a method: the label shows it.
    connect(&heard, &SessionSignals::methodDiameterChangedSignal, this, [this](int method, int diameter) {
        diameterMethod_ = method;
        diameterValueLabel->setText(QString::number(diameter));
        diameterValueLabel->raise();
    });

    // The session keeps the score labels (the Calculate window reads and sets them there); they
    // start empty with the window, as its readers do.
    session_.methodScores().clear();
    model_.keepScoresIn(session_.methodScores());
    // Opening: the readers of every tab start empty in this run, then the unsorted view.
    ShowUnsortedCaptions();
    for (int method : kMethodTabs)
        model_.SaveSetupColor(methodTag(method), true);
    readersEdited(true);
    selectMethod(0);
    ShowReaderControls(false);
    ShowDiameterLabel(0);
}

SortMethodsWindow::~SortMethodsWindow()
{
    formUnload();
    // Without the window no readers, diameters or score labels are kept for a calculation.
    session_.setReaders({});
    session_.methodScores().clear();
    session_.dropMethodDiameters();
}

void SortMethodsWindow::formUnload() {}

void SortMethodsWindow::buildReaders(QWidget* parent)
{
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(4);
    for (int i = 0; i < 6; ++i) {
        auto* frame = new QFrame(parent);
        frame->setObjectName(QString("shpRGB%1").arg(i));
        typeFrames[static_cast<size_t>(i)] = frame;
        auto* pair = new QHBoxLayout(frame);
        pair->setContentsMargins(3, 3, 3, 3);
        pair->setSpacing(2);
        const size_t k = static_cast<size_t>(i);
        leftReaderPictures[k] = new ReaderPicture(frame);
        leftReaderPictures[k]->setObjectName(QString("picMin%1").arg(i));
        leftReaderPictures[k]->side = &model_.readers[k].min;
        rightReaderPictures[k] = new ReaderPicture(frame);
        rightReaderPictures[k]->setObjectName(QString("picMax%1").arg(i));
        rightReaderPictures[k]->side = &model_.readers[k].max;
        pair->addWidget(leftReaderPictures[k]);
        pair->addWidget(rightReaderPictures[k]);
        for (ReaderPicture* pic : {leftReaderPictures[k], rightReaderPictures[k]})
            connect(pic, &ReaderPicture::clicked, this, [this, i] { SelectType(i); });
        grid->addWidget(frame, i / 2, i % 2);
    }
}

void SortMethodsWindow::resizeEvent(QResizeEvent* event)
{
    // The readers of a sort method make the window taller than the unsorted view; the colour map
    // placed under it moves along so that it never covers them. A map the user moved elsewhere
    // stays where it is.
    QWidget* map = FindWindowByKey("objPnt");
    const int oldHeight = event->oldSize().height();
    const bool under = map && oldHeight >= 0 && map->x() == x() &&
                       map->y() == y() + frameGeometry().height() - height() + oldHeight;
    mapAlong_ = under ? map : nullptr;
    ToolWindow::resizeEvent(event);
    mapAlong_ = nullptr;
    if (!under)
        return;
    map->move(x(), y() + frameGeometry().height());
    // Where the screen has no room for it there, it goes to the nearest free place on the screen.
    const QScreen* screen = map->screen();
    if (screen && !screen->availableGeometry().contains(map->frameGeometry()))
        MoveToFreeSpace(map);
}

QList<QWidget*> SortMethodsWindow::movingAlong() const
{
    if (mapAlong_)
        return {mapAlong_.data()};
    return {};
}

void SortMethodsWindow::placeWindow()
{
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    move(area.right() + 1 - TwipsToPixelsX(150) - frameGeometry().width(), area.top() + TwipsToPixelsY(230));
}

int SortMethodsWindow::tabOfMethod(int method) const
{
    for (int i = 0; i < kTabCount; ++i)
        if (kMethodTabs[i] == method)
            return i;
    return -1;
}

std::string SortMethodsWindow::tabCaption() const
{
    const int index = methodTabs->currentIndex();
    return index < 0 ? std::string() : sortMethodInfo(kMethodTabs[index]).caption;
}

void SortMethodsWindow::selectMethod(int method)
{
    const int index = tabOfMethod(method);
    if (index < 0)
        return;
    if (index == methodTabs->currentIndex() && tabIndex_ == index) {
        reselectCurrentTab();
        return;
    }
    methodTabs->setCurrentIndex(index);
}

void SortMethodsWindow::reselectCurrentTab()
{
    if (tabIndex_ < 0)
        return;
    leaveTab(tabIndex_);
    chooseTab(tabIndex_);
}

void SortMethodsWindow::tabChanged(int index)
{
    if (switching_ || index < 0)
        return;
    leaveTab(tabIndex_);
    chooseTab(index);
}

void SortMethodsWindow::leaveTab(int index)
{
    if (index < 0 || analysis().SortMethod == 0)
        return;
    model_.SaveSetupColor(methodTag(kMethodTabs[index]), false);
}

void SortMethodsWindow::chooseTab(int index)
{
    const int method = kMethodTabs[index];
    const std::string tag = methodTag(method);
    const std::string caption = sortMethodInfo(method).caption;
    tabIndex_ = index;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SelectType(0);
    model_.undoEnabled = false;
    undoButton->setEnabled(false);
    if (model_.readersEdited) {
        model_.SaveSetupColor(tag, false);
        model_.readersEdited = false;
    } else {
        model_.LoadSetupColor(tag);
    }
    session_.setCurrentMethod(method);
    ShowReaderControls(method != 0);

    TargetEditor& editor = session_.editor();
    editor.ClearAllResultMarks();
    model_.zoomLabel(method);
    model_.scoreLabel(method);

    const int diameter = session_.methodDiameter(method);
    editor.ChangeDiameter(diameter);
    editor.SetTargetMarkColours(MarkingOption());
    if (analysis().LiveTargets > 0)
        session_.rebuildColourModel();

    if (method == 0) {
        ShowUnsortedCaptions();
        ShowReaderControls(false);
    } else {
        if (methodHasHalves(method))
            typeBorder(false);
        ShowReaderControls(true);
        methodLabel->setText(qtext(caption));
    }
    // The colour map, the diameter, Calculate and main windows follow the method themselves.
    session_.setReaders(model_.readerColours());
    session_.chooseMethod(method, diameter);
    if (index != kTabCount - 1)
        model_.ShowReaderPreviews();
    refreshReaders();
    QApplication::restoreOverrideCursor();
    if (methodTabs->currentIndex() != index) {
        switching_ = true;
        methodTabs->setCurrentIndex(index);
        switching_ = false;
    }
}

bool SortMethodsWindow::typeBorder(bool noMessages)
{
    // The border found is marked as the session tells of it.
    try {
        session_.assignTypeHalves(noMessages, model_.readerColours());
    } catch (const ColourMathError& e) {
        ReportError("frmColor", "SetTypTypeBorder", e.number(), e.what());
        return false;
    }
    return true;
}

void SortMethodsWindow::setChosen(ColorValue colour, int square)
{
    model_.chosen.colour = colour;
    model_.chosen.square = intText(square);
    refreshChosen();
}

void SortMethodsWindow::setChosenNumber(const QString& number)
{
    model_.chosen.number = number.toStdString();
    refreshChosen();
}

void SortMethodsWindow::showChosenValues(ColorValue colour)
{
    const ColorValue kept = model_.chosen.colour;
    model_.showColour(colour);
    model_.chosen.colour = kept;
    refreshChosen();
}

void SortMethodsWindow::resetChosen(const QString& number)
{
    model_.chosen.colour = kUnsetColor;
    model_.chosen.number = number.toStdString();
    model_.chosen.square.assign(1, '0');
    refreshChosen();
}

void SortMethodsWindow::refreshChosen()
{
    const ChosenTarget& c = model_.chosen;
    setBack(chosenColourBox, c.colour);
    chosenNumberLabel->setText(qtext(c.number));
    chosenSquareLabel->setText(qtext(c.square));
    chosenHueLabel->setText(qtext(formatSingle(c.H)));
    chosenSaturationLabel->setText(qtext(formatSingle(c.S)));
    chosenLightnessLabel->setText(qtext(formatSingle(c.L)));
    chosenFrame->setTitle(QString("Average colour of target - %1   ID - %2").arg(qtext(c.number), qtext(c.square)));
}

void SortMethodsWindow::refreshReaders()
{
    session_.setReaders(model_.readerColours());
    const int current = analysis().CurrentType;
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        const QColor frame = qcolour(typeFrameColour(i));
        const int width = i == current ? 3 : 1;
        typeFrames[k]->setStyleSheet(QString("QFrame#shpRGB%1 { border: %2px solid rgb(%3,%4,%5); }")
                                     .arg(i)
                                     .arg(width)
                                     .arg(frame.red())
                                     .arg(frame.green())
                                     .arg(frame.blue()));
        leftReaderPictures[k]->setToolTip(qtext(model_.readers[k].min.toolTip));
        rightReaderPictures[k]->setToolTip(qtext(model_.readers[k].max.toolTip));
        rightReaderPictures[k]->borderMark = borderIndex_ == i && rightReaderPictures[k]->borderMark;
        leftReaderPictures[k]->update();
        rightReaderPictures[k]->update();
    }
    sessionSignals().showCurrentType(typeFrameColour(current));
}

ColorValue SortMethodsWindow::typeFrameColour(int type) const { return ResultMarkFill(type); }

void SortMethodsWindow::TakeChosenAsReader(int side)
{
    model_.TakeChosenAsReader(side);
    undoButton->setEnabled(model_.undoEnabled);
    refreshChosen();
    refreshReaders();
    sessionSignals().readerTaken();
}

void SortMethodsWindow::SelectType(int type)
{
    model_.SelectType(type);
    refreshReaders();
}

void SortMethodsWindow::onPreviousType() { SelectType(model_.priorType()); }

void SortMethodsWindow::onNextType() { SelectType(model_.nextType()); }

void SortMethodsWindow::onUndo()
{
    model_.Undo();
    undoButton->setEnabled(false);
    refreshReaders();
}

void SortMethodsWindow::onClearType()
{
    const int t = analysis().CurrentType;
    model_.ClearTypeColours(t);
    session_.editor().ClearResultMarks(t);
    model_.SelectType(model_.nextType());
    typeBorder(true);
    model_.undoEnabled = false;
    undoButton->setEnabled(false);
    refreshReaders();
}

void SortMethodsWindow::onRefresh()
{
    if (analysis().SortMethod == 0) {
        ShowNotice("Please select sort method and repeat action.", kMsgInformation, 4000);
        return;
    }
    if (NoReadersDefined(true))
        return;
    session_.rebuildColourModel();
}

void SortMethodsWindow::SetBorder(int type, bool get)
{
    if (get)
        return;
    for (size_t k = 0; k < 6; ++k)
        rightReaderPictures[k]->borderMark = false;
    if (type >= 0) {
        rightReaderPictures[static_cast<size_t>(type)]->borderMark = true;
        borderIndex_ = type;
        ShowReaderControls(true);
    } else {
        borderIndex_ = type;
        ShowReaderControls(false);
    }
    refreshReaders();
}

void SortMethodsWindow::ShowReaderControls(bool visible)
{
    for (QWidget* w : {static_cast<QWidget*>(readersFrame), static_cast<QWidget*>(refreshButton),
                       static_cast<QWidget*>(clearTypeButton), static_cast<QWidget*>(previousTypeButton),
                       static_cast<QWidget*>(nextTypeButton)})
        w->setVisible(visible);
    noMethodFrame->setVisible(!visible);
    leftReaderButton->setEnabled(visible);
    rightReaderButton->setEnabled(visible);
    const int method = analysis().SortMethod;
    const bool border = visible && !NoReadersDefined(false) && methodHasHalves(method);
    for (size_t k = 0; k < 6; ++k)
        rightReaderPictures[k]->borderMark = border && static_cast<int>(k) == borderIndex_;
    sessionSignals().showBalanceBorder(border);
}

bool SortMethodsWindow::NoReadersDefined(bool showMessage)
{
    const AppState& state = analysis();
    return tintara::NoReadersDefined(notices(), showMessage, state.SortMethod, model_.readerColours(), state.leftReaders);
}

void SortMethodsWindow::ShowReaderPreviews()
{
    model_.ShowReaderPreviews();
    refreshReaders();
}

void SortMethodsWindow::hideReaderLabels()
{
    for (ReaderPair& pair : model_.readers) {
        pair.min.squareShown = false;
        pair.max.squareShown = false;
    }
    refreshReaders();
}

void SortMethodsWindow::keepReadersOnView()
{
    if (tabIndex_ < 0 || kMethodTabs[tabIndex_] == 0)
        return;
    model_.SaveSetupColor(methodTag(kMethodTabs[tabIndex_]), false);
}

void SortMethodsWindow::ShowDiameterLabel(int method)
{
    diameterMethod_ = method;
    diameterValueLabel->setText(QString::number(session_.methodDiameter(method)));
    diameterValueLabel->raise();
}

int SortMethodsWindow::methodDiameter() { return session_.methodDiameter(analysis().SortMethod); }

void SortMethodsWindow::setMethodDiameter(int diameter) { session_.setMethodDiameter(analysis().SortMethod, diameter); }

const AppState& SortMethodsWindow::analysis() const { return std::as_const(session_).state(); }

void SortMethodsWindow::diameterFollowsMethod()
{
    // A setup file that changes the current method's diameter gives it to new targets (those who
    // show the diameter hear of it from the session).
    session_.setDiameter(methodDiameter());
}

void SortMethodsWindow::unsortCaptions()
{
    methodLabel->setText("Unsort");
    ShowReaderControls(false);
}

void SortMethodsWindow::writeSetupFile(const std::string& path)
{
    std::string error;
    SortSetup setup = model_.setupOfReaders();
    setup.looks = CurrentTypeLooks();
    if (!WriteSortSetupFile(path, setup, &error))
        ReportError("frmColor", "cmdSave_Click", kErrPathNotFound, error);
}

bool SortMethodsWindow::readSetupFile(const std::string& path)
{
    const std::optional<SortSetup> setup = ReadSortSetupFile(path);
    if (!setup) {
        ShowNotice("File does not exist. Please select new file", kMsgCritical, 1000);
        return false;
    }
    // The readers of the method on view are kept under its own tab before the file's readers
    // take their place, so that going back to it shows them again.
    leaveTab(tabIndex_);
    const int method = isSortMethod(setup->method) ? setup->method : 0;
    session_.applySetup(*setup, method);
    // The file's diameter goes with its readers: the same file on the same picture must count
    // the same after a restart.
    if (const std::optional<int> diameter = SortSetupDiameter(*setup))
        session_.setMethodDiameter(method, *diameter);
    const std::string zoom = ZoomText(analysis().ZoomLevel);
    model_.zoomLabel(method) = zoom;
    sessionSignals().showMethodZoom(QString::fromStdString(zoom));
    // The Calculate window takes the file's score when the method is chosen below.
    model_.showSetup(*setup);
    readersEdited(true);
    const int index = tabOfMethod(method);
    tabIndex_ = -1;
    if (index == methodTabs->currentIndex()) {
        chooseTab(index);
    } else {
        switching_ = true;
        methodTabs->setCurrentIndex(index);
        switching_ = false;
        chooseTab(index);
    }
    // Told last, so that no notice of the tab change hides it.
    if (!setup->problems.empty()) {
        std::string text;
        for (const std::string& problem : setup->problems)
            text += (text.empty() ? "" : "\n") + problem;
        ShowNotice(text, kMsgExclamation, 8000);
    }
    return true;
}

void SortMethodsWindow::onSave()
{
    if (analysis().SortMethod == 0) {
        ShowNotice("Please selection sort method and repeat action.", kMsgInformation, 4000);
        return;
    }
    if (NoReadersDefined(true))
        return;
    const std::string folder =
        SetupStartFolder(analysis().paths.ProgramPath, kSaveSortMethod, tabCaption(), true);
    if (!EnsureFolder(folder)) {
        ReportError("frmColor", "cmdSave_Click", kErrPathNotFound, "Path not found: " + folder);
        return;
    }
    SetupFileDialog dialog(this);
    dialog.dialogMode = kSaveSortMethod;
    dialog.setupPath = folder;
    dialog.afterRun = [this] { diameterFollowsMethod(); };
    runModal(dialog);
}

void SortMethodsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        onMinimise();
        ReturnToInsertAndMove();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void SortMethodsWindow::loadReaders()
{
    const int method = analysis().SortMethod;
    const std::string folder = SetupStartFolder(analysis().paths.ProgramPath, kOpenSortMethod, tabCaption(), method != 0);
    if (!EnsureFolder(folder)) {
        ReportError("MobGLB", "LoadEtalon", kErrPathNotFound, "Path not found: " + folder);
        return;
    }
    SetupFileDialog dialog(this);
    dialog.dialogMode = kOpenSortMethod;
    dialog.setupPath = folder;
    dialog.afterRun = [this] { diameterFollowsMethod(); };
    runModal(dialog);
    if (dialog.cancelledByUser)
        return;
    session_.readersChanged(analysis().SortMethod);
}

} // namespace tintara
