#include "ui/colour/sort_methods_window.h"
#include "ui/colour/type_looks_dialog.h"
#include "io/program/program_services.h"

#include "core/colour/colour_measures.h"
#include "core/colour/reader_lookup.h"
#include "core/colour/sort_methods.h"
#include "ui/colour/colour_windows.h"
#include "ui/colour/colour_map_window.h"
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
constexpr int kTabMethods[] = {1, 2, 3, 4, 5, 8, 9, 11, 12, 13, 0};
constexpr int kTabCount = static_cast<int>(std::size(kTabMethods));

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

// When a setup file changes the current method's diameter, new targets get it (those who show the
// diameter hear of it from the session).
void diameterFollowsMethod()
{
    if (frmColor* sort = objColor())
        programSession().setDiameter(sort->methodDiameter());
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

frmColor::frmColor(QWidget* parent) : ToolWindow("objColor", "Sort methods", parent)
{
    AppState& state = appState();
    if (state.objGroupMin.Count() == 0)
        InitColorItems(state.objGroupMin, state.objGroupMax);
    // The unsorted view's diameter is the one the targets have now (12 before any is set).
    model_.diameterLabel(0) = intText(TemplateDiameter(static_cast<int>(targetEditor().table().templateDiameter())));

    cmdQuit()->setEnabled(false);
    lblMethod = new QLabel("None", titleLabel()->parentWidget());
    lblMethod->setObjectName("lblMethod");
    lblMethod->setStyleSheet("color: white;");
    static_cast<QHBoxLayout*>(titleLabel()->parentWidget()->layout())->insertWidget(1, lblMethod);
    makeDraggable(lblMethod);

    TabStrip1 = new QTabBar(body());
    TabStrip1->setObjectName("TabStrip1");
    TabStrip1->blockSignals(true);
    for (int method : kTabMethods)
        TabStrip1->addTab(qtext(sortMethodInfo(method).caption));
    TabStrip1->blockSignals(false);
    TabStrip1->setExpanding(false);
    TabStrip1->setFocusPolicy(Qt::NoFocus);
    makeCompact(TabStrip1);
    connect(TabStrip1, &QTabBar::currentChanged, this, &frmColor::tabChanged);

    Frame2 = new QGroupBox(" Change colour group", body());
    Frame2->setObjectName("Frame2");
    buildReaders(Frame2);
    Frame3 = new QGroupBox(body());
    Frame3->setObjectName("Frame3");
    auto* label4 = new QLabel("Please select sort method", Frame3);
    label4->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(Frame3))->addWidget(label4);

    cmdLeft = button("<<", "Steps follow readers right", body(), "cmdLeft");
    cmdMin = button("Min", "Left border reader", body(), "cmdMin");
    cmdUndo = button("Undo", "Undo colour", body(), "cmdUndo");
    cmdMax = button("Max", "Right border reader", body(), "cmdMax");
    cmdRight = button(">>", "Steps follow readers left", body(), "cmdRight");
    cmdUndo->setEnabled(false);

    Frame5 = new QGroupBox("Average colour of target -          ID -        ", body());
    Frame5->setObjectName("Frame5");
    picTarg = new QLabel(Frame5);
    picTarg->setObjectName("picTarg");
    picTarg->setFixedSize(TwipsToPixelsX(600), TwipsToPixelsY(400));
    picTarg->setFrameShape(QFrame::Box);
    setBack(picTarg, kUnsetColor);
    lblTarg = new QLabel("0", Frame5);
    lblTarg->setObjectName("lblTarg");
    lblID = new QLabel("0", Frame5);
    lblID->setObjectName("lblID");
    lblHColor = new QLabel(Frame5);
    lblHColor->setObjectName("lblHColor");
    lblSColor = new QLabel(Frame5);
    lblSColor->setObjectName("lblSColor");
    lblLColor = new QLabel(Frame5);
    lblLColor->setObjectName("lblLColor");
    auto* chosen = new QGridLayout(Frame5);
    chosen->setContentsMargins(4, 2, 4, 2);
    chosen->addWidget(picTarg, 0, 0, 3, 1);
    chosen->addWidget(new QLabel("Target", Frame5), 0, 1);
    chosen->addWidget(lblTarg, 0, 2);
    chosen->addWidget(new QLabel("ID", Frame5), 0, 3);
    chosen->addWidget(lblID, 0, 4);
    chosen->addWidget(new QLabel("Convert RGB to HSL", Frame5), 1, 1, 1, 4);
    auto* hsl = new QHBoxLayout;
    for (auto [caption, value] : {std::pair{"H-", lblHColor}, {"S-", lblSColor}, {"L-", lblLColor}}) {
        hsl->addWidget(new QLabel(caption, Frame5));
        value->setMinimumWidth(54);
        hsl->addWidget(value);
    }
    chosen->addLayout(hsl, 2, 1, 1, 4);
    makeDraggable(Frame5);

    lblDiam = new QLabel("0", body());
    lblDiam->setObjectName("lblDiam");
    lblDiam->setFrameShape(QFrame::Box);
    lblDiam->setMinimumWidth(28);
    cmdClearRGB = button("Clear", "Clear reader", body(), "cmdClearRGB");
    cmdLoad = button("Load", "Load setup all readers", body(), "cmdLoad");
    cmdSave = button("Save", "Save setup all readers", body(), "cmdSave");
    cmdRefresh = button("Refresh", QString(), body(), "cmdRefresh");
    QPushButton* typeLooks = button("Types", "Names and mark colours of the types, saved with the setup", body(), "cmdTypeLooks");
    connect(typeLooks, &QPushButton::clicked, this, [this] { EditTypeLooks(this); });

    auto* steps = new QHBoxLayout;
    for (QPushButton* b : {cmdLeft, cmdMin, cmdUndo, cmdMax, cmdRight})
        steps->addWidget(b);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Diameter - ", body()));
    bottom->addWidget(lblDiam);
    bottom->addStretch(1);
    for (QPushButton* b : {typeLooks, cmdClearRGB, cmdLoad, cmdSave, cmdRefresh})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(TabStrip1);
    layout->addWidget(new QLabel("Left and Right border for colour group", body()));
    layout->addWidget(Frame2);
    layout->addWidget(Frame3);
    layout->addLayout(steps);
    layout->addWidget(Frame5);
    layout->addLayout(bottom);
    makeDraggable(Frame2);

    connect(cmdLeft, &QPushButton::clicked, this, &frmColor::cmdLeft_Click);
    connect(cmdRight, &QPushButton::clicked, this, &frmColor::cmdRight_Click);
    connect(cmdMin, &QPushButton::clicked, this, [this] { SetLBLParam(kLeftReader); });
    connect(cmdMax, &QPushButton::clicked, this, [this] { SetLBLParam(kRightReader); });
    connect(cmdUndo, &QPushButton::clicked, this, &frmColor::cmdUndo_Click);
    connect(cmdClearRGB, &QPushButton::clicked, this, &frmColor::cmdClearRGB_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmColor::cmdRefresh_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmColor::cmdSave_Click);
    connect(cmdLoad, &QPushButton::clicked, this, [] { LoadEtalon(); });
    connect(cmdCancel(), &QToolButton::clicked, this, [] { ReturnToInsertAndMove(); });

    SetupFileRoutes& routes = setupFileRoutes();
    routes.writeSortMethod = [](const std::string& path) {
        if (frmColor* sort = objColor())
            sort->writeSetupFile(path);
    };
    routes.readSortMethod = [](const std::string& path) {
        frmColor* sort = objColor();
        return sort ? sort->readSetupFile(path) : false;
    };

    // The session's requests that concern this window: the unsorted view (from the colour map
    // or before detection replaces the targets), a corrected picture, a zoom chosen for the method.
    SessionSignals& session = sessionSignals();
    connect(&session, &SessionSignals::balanceBorderPlacedSignal, this, [this](int type) { SetBorder(type); });
    connect(&session, &SessionSignals::unsortRequestedSignal, this, [this](bool keepShownReaders) {
        if (keepShownReaders)
            ChangeTrip(true);
        selectMethod(0);
    });
    connect(&session, &SessionSignals::pictureReplacedSignal, this, [this] {
        // The unsorted tab is shown once, as after a new picture, and the method stays what it was.
        AppState& state = appState();
        const int kept = state.SortMethod;
        ChangeTrip(true);
        selectMethod(0);
        state.SortMethod = kept;
    });
    connect(&session, &SessionSignals::zoomChosen, this,
            [this](const QString& zoomText) { model_.zoomLabel(appState().SortMethod) = zoomText.toStdString(); });
    // The chosen target follows the colour map's square and the first target sampled; the map's
    // reader keys work here.
    connect(&session, &SessionSignals::mapSquareChosen, this, [this](ColorValue colour, int square, int number) {
        setChosen(colour, square);
        showChosenValues(colour);
        if (number > 0)
            setChosenNumber(QString::number(number));
    });
    connect(&session, &SessionSignals::firstTargetShown, this, [this](ColorValue colour, bool onlyTarget) {
        setChosen(colour, 1);
        if (onlyTarget)
            setChosenNumber("1");
        showChosenValues(colour);
    });
    connect(&session, &SessionSignals::readersCommanded, this, [this](SessionSignals::ReaderCommand command) {
        using Command = SessionSignals::ReaderCommand;
        switch (command) {
        case Command::TakeLeft: SetLBLParam(kLeftReader); break;
        case Command::TakeRight: SetLBLParam(kRightReader); break;
        case Command::PriorType: MoveUkazatel(model_.priorType()); break;
        case Command::NextType: MoveUkazatel(model_.nextType()); break;
        case Command::Clear: cmdClearRGB_Click(); break;
        }
    });
    connect(&session, &SessionSignals::unsortedShown, this, &frmColor::unsortCaptions);
    connect(&session, &SessionSignals::allClearedShown, this, [this] {
        hideReaderLabels();
        keepReadersOnView();
        resetChosen(QString::fromStdString(model_.chosen.number));
    });

    // The session keeps the score labels (the Calculate window reads and sets them there); they
    // start empty with the window, as its readers do.
    programSession().methodScores().clear();
    model_.keepScoresIn(programSession().methodScores());
    // Opening: the readers of every tab start empty in this run, then the unsorted view.
    SetUnsortCaptions();
    for (int method : kTabMethods)
        model_.SaveSetupColor(methodTag(method), true);
    ChangeTrip(true);
    selectMethod(0);
    ShowReaderControls(false);
    ShowDiameterLabel(0);
}

frmColor::~frmColor()
{
    formUnload();
    // Without the window no readers or score labels are kept for a calculation.
    programSession().setReaders({});
    programSession().methodScores().clear();
}

void frmColor::formUnload()
{
    SetupFileRoutes& routes = setupFileRoutes();
    routes.writeSortMethod = nullptr;
    routes.readSortMethod = nullptr;
}

void frmColor::buildReaders(QWidget* parent)
{
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(4);
    for (int i = 0; i < 6; ++i) {
        auto* frame = new QFrame(parent);
        frame->setObjectName(QString("shpRGB%1").arg(i));
        shpRGB[static_cast<size_t>(i)] = frame;
        auto* pair = new QHBoxLayout(frame);
        pair->setContentsMargins(3, 3, 3, 3);
        pair->setSpacing(2);
        const size_t k = static_cast<size_t>(i);
        picMin[k] = new ReaderPicture(frame);
        picMin[k]->setObjectName(QString("picMin%1").arg(i));
        picMin[k]->side = &model_.readers[k].min;
        picMax[k] = new ReaderPicture(frame);
        picMax[k]->setObjectName(QString("picMax%1").arg(i));
        picMax[k]->side = &model_.readers[k].max;
        pair->addWidget(picMin[k]);
        pair->addWidget(picMax[k]);
        for (ReaderPicture* pic : {picMin[k], picMax[k]})
            connect(pic, &ReaderPicture::clicked, this, [this, i] { MoveUkazatel(i); });
        grid->addWidget(frame, i / 2, i % 2);
    }
}

void frmColor::resizeEvent(QResizeEvent* event)
{
    // The readers of a sort method make the window taller than the unsorted view; the colour map
    // placed under it moves along so that it never covers them. A map the user moved elsewhere
    // stays where it is.
    frmPnt* map = objPnt();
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

QList<QWidget*> frmColor::movingAlong() const
{
    if (mapAlong_)
        return {mapAlong_.data()};
    return {};
}

void frmColor::placeWindow()
{
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    move(area.right() + 1 - TwipsToPixelsX(150) - frameGeometry().width(), area.top() + TwipsToPixelsY(230));
}

int frmColor::tabOfMethod(int method) const
{
    for (int i = 0; i < kTabCount; ++i)
        if (kTabMethods[i] == method)
            return i;
    return -1;
}

std::string frmColor::tabCaption() const
{
    const int index = TabStrip1->currentIndex();
    return index < 0 ? std::string() : sortMethodInfo(kTabMethods[index]).caption;
}

void frmColor::selectMethod(int method)
{
    const int index = tabOfMethod(method);
    if (index < 0)
        return;
    if (index == TabStrip1->currentIndex() && tabIndex_ == index) {
        reselectCurrentTab();
        return;
    }
    TabStrip1->setCurrentIndex(index);
}

void frmColor::reselectCurrentTab()
{
    if (tabIndex_ < 0)
        return;
    leaveTab(tabIndex_);
    chooseTab(tabIndex_);
}

void frmColor::tabChanged(int index)
{
    if (switching_ || index < 0)
        return;
    leaveTab(tabIndex_);
    chooseTab(index);
}

void frmColor::leaveTab(int index)
{
    if (index < 0 || appState().SortMethod == 0)
        return;
    model_.SaveSetupColor(methodTag(kTabMethods[index]), false);
}

void frmColor::chooseTab(int index)
{
    AppState& state = appState();
    const int method = kTabMethods[index];
    const std::string tag = methodTag(method);
    const std::string caption = sortMethodInfo(method).caption;
    tabIndex_ = index;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MoveUkazatel(0);
    model_.undoEnabled = false;
    cmdUndo->setEnabled(false);
    if (model_.ChangeTrip) {
        model_.SaveSetupColor(tag, false);
        model_.ChangeTrip = false;
    } else {
        model_.LoadSetupColor(tag);
    }
    state.SortMethod = method;
    ShowReaderControls(method != 0);

    TargetEditor& editor = targetEditor();
    editor.DelShapeRGBAll();
    model_.zoomLabel(method);
    model_.scoreLabel(method);

    const int diameter = static_cast<int>(leadingInteger(model_.diameterLabel(method)));
    editor.LblRadiusValidate(diameter);
    editor.SetTargetMarkColours(MarkingOption());
    if (state.LiveTargets > 0)
        RebuildColourMap();

    if (method == 0) {
        SetUnsortCaptions();
        ShowReaderControls(false);
    } else {
        if (methodHasHalves(method))
            typeBorder(false);
        ShowReaderControls(true);
        lblMethod->setText(qtext(caption));
    }
    // The colour map, the diameter, Calculate and main windows follow the method themselves.
    programSession().setReaders(model_.readerColours());
    programSession().chooseMethod(method, diameter);
    if (index != kTabCount - 1)
        model_.PreViewSortParamsEtalons();
    refreshReaders();
    QApplication::restoreOverrideCursor();
    if (TabStrip1->currentIndex() != index) {
        switching_ = true;
        TabStrip1->setCurrentIndex(index);
        switching_ = false;
    }
}

bool frmColor::typeBorder(bool noMessages)
{
    const int method = appState().SortMethod;
    TypeBorderHooks hooks;
    hooks.placeBorderMarker = [this](int k) { SetBorder(k); };
    try {
        SetTypTypeBorder(notices(), noMessages, method, model_.readerColours(), BalanceBorder(method, settings()), appState().objGroupMin,
                         appState().objGroupMax, hooks);
    } catch (const ColourMathError& e) {
        ReportError("frmColor", "SetTypTypeBorder", e.number(), e.what());
        return false;
    }
    return true;
}

void frmColor::setChosen(ColorValue colour, int square)
{
    model_.chosen.colour = colour;
    model_.chosen.square = intText(square);
    refreshChosen();
}

void frmColor::setChosenNumber(const QString& number)
{
    model_.chosen.number = number.toStdString();
    refreshChosen();
}

void frmColor::showChosenValues(ColorValue colour)
{
    const ColorValue kept = model_.chosen.colour;
    model_.showColour(colour);
    model_.chosen.colour = kept;
    refreshChosen();
}

void frmColor::resetChosen(const QString& number)
{
    model_.chosen.colour = kUnsetColor;
    model_.chosen.number = number.toStdString();
    model_.chosen.square.assign(1, '0');
    refreshChosen();
}

void frmColor::refreshChosen()
{
    const ChosenTarget& c = model_.chosen;
    setBack(picTarg, c.colour);
    lblTarg->setText(qtext(c.number));
    lblID->setText(qtext(c.square));
    lblHColor->setText(qtext(formatSingle(c.H)));
    lblSColor->setText(qtext(formatSingle(c.S)));
    lblLColor->setText(qtext(formatSingle(c.L)));
    Frame5->setTitle(QString("Average colour of target - %1   ID - %2").arg(qtext(c.number), qtext(c.square)));
}

void frmColor::refreshReaders()
{
    programSession().setReaders(model_.readerColours());
    const int current = appState().CurrentType;
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        const QColor frame = qcolour(typeFrameColour(i));
        const int width = i == current ? 3 : 1;
        shpRGB[k]->setStyleSheet(QString("QFrame#shpRGB%1 { border: %2px solid rgb(%3,%4,%5); }")
                                     .arg(i)
                                     .arg(width)
                                     .arg(frame.red())
                                     .arg(frame.green())
                                     .arg(frame.blue()));
        picMin[k]->setToolTip(qtext(model_.readers[k].min.toolTip));
        picMax[k]->setToolTip(qtext(model_.readers[k].max.toolTip));
        picMax[k]->borderMark = borderIndex_ == i && picMax[k]->borderMark;
        picMin[k]->update();
        picMax[k]->update();
    }
    sessionSignals().showCurrentType(typeFrameColour(current));
}

ColorValue frmColor::typeFrameColour(int type) const { return ResultMarkFill(type); }

void frmColor::SetLBLParam(int side)
{
    model_.SetLBLParam(side);
    cmdUndo->setEnabled(model_.undoEnabled);
    refreshChosen();
    refreshReaders();
    sessionSignals().readerTaken();
}

void frmColor::MoveUkazatel(int type)
{
    model_.MoveUkazatel(type);
    refreshReaders();
}

void frmColor::cmdLeft_Click() { MoveUkazatel(model_.priorType()); }

void frmColor::cmdRight_Click() { MoveUkazatel(model_.nextType()); }

void frmColor::cmdUndo_Click()
{
    model_.Undo();
    cmdUndo->setEnabled(false);
    refreshReaders();
}

void frmColor::cmdClearRGB_Click()
{
    const int t = appState().CurrentType;
    model_.ClearRGB(t);
    targetEditor().DelShapeRGB(t);
    model_.MoveUkazatel(model_.nextType());
    typeBorder(true);
    model_.undoEnabled = false;
    cmdUndo->setEnabled(false);
    refreshReaders();
}

void frmColor::cmdRefresh_Click()
{
    if (appState().SortMethod == 0) {
        ShowNotice("Please select sort method and repeat action.", kMsgInformation, 4000);
        return;
    }
    if (NoReadersDefined(true))
        return;
    RebuildColourMap();
}

void frmColor::SetBorder(int type, bool get)
{
    if (get)
        return;
    for (size_t k = 0; k < 6; ++k)
        picMax[k]->borderMark = false;
    if (type >= 0) {
        picMax[static_cast<size_t>(type)]->borderMark = true;
        borderIndex_ = type;
        ShowReaderControls(true);
    } else {
        borderIndex_ = type;
        ShowReaderControls(false);
    }
    refreshReaders();
}

void frmColor::ShowReaderControls(bool visible)
{
    for (QWidget* w : {static_cast<QWidget*>(Frame2), static_cast<QWidget*>(cmdRefresh),
                       static_cast<QWidget*>(cmdClearRGB), static_cast<QWidget*>(cmdLeft),
                       static_cast<QWidget*>(cmdRight)})
        w->setVisible(visible);
    Frame3->setVisible(!visible);
    cmdMin->setEnabled(visible);
    cmdMax->setEnabled(visible);
    const int method = appState().SortMethod;
    const bool border = visible && !NoReadersDefined(false) && methodHasHalves(method);
    for (size_t k = 0; k < 6; ++k)
        picMax[k]->borderMark = border && static_cast<int>(k) == borderIndex_;
    sessionSignals().showBalanceBorder(border);
}

bool frmColor::NoReadersDefined(bool showMessage)
{
    const AppState& state = appState();
    return tintara::NoReadersDefined(notices(), showMessage, state.SortMethod, model_.readerColours(), state.objGroupMin);
}

void frmColor::PreViewSortParamsEtalons()
{
    model_.PreViewSortParamsEtalons();
    refreshReaders();
}

void frmColor::hideReaderLabels()
{
    for (ReaderPair& pair : model_.readers) {
        pair.min.squareShown = false;
        pair.max.squareShown = false;
    }
    refreshReaders();
}

void frmColor::keepReadersOnView()
{
    if (tabIndex_ < 0 || kTabMethods[tabIndex_] == 0)
        return;
    model_.SaveSetupColor(methodTag(kTabMethods[tabIndex_]), false);
}

void frmColor::ShowDiameterLabel(int method)
{
    diameterMethod_ = method;
    lblDiam->setText(qtext(model_.diameterLabel(method)));
    lblDiam->raise();
}

int frmColor::methodDiameter()
{
    return static_cast<int>(leadingInteger(model_.diameterLabel(appState().SortMethod)));
}

void frmColor::setMethodDiameter(int diameter)
{
    const int method = appState().SortMethod;
    ShowDiameterLabel(method);
    model_.diameterLabel(method) = intText(diameter);
    lblDiam->setText(QString::number(diameter));
}

void frmColor::unsortCaptions()
{
    lblMethod->setText("Unsort");
    ShowReaderControls(false);
}

void frmColor::writeSetupFile(const std::string& path)
{
    std::string error;
    SortSetup setup = model_.setupOfReaders();
    setup.looks = CurrentTypeLooks();
    if (!WriteSortSetupFile(path, setup, &error))
        ReportError("frmColor", "cmdSave_Click", kErrPathNotFound, error);
}

bool frmColor::readSetupFile(const std::string& path)
{
    const std::optional<SortSetup> setup = ReadSortSetupFile(path);
    if (!setup) {
        ShowNotice("File does not exist. Please select new file", kMsgCritical, 1000);
        return false;
    }
    AppState& state = appState();
    // The readers of the method on view are kept under its own tab before the file's readers
    // take their place, so that going back to it shows them again.
    leaveTab(tabIndex_);
    const int method = isSortMethod(setup->method) ? setup->method : 0;
    state.SortMethod = method;
    ApplySortSetup(*setup, state.objGroupMin, state.objGroupMax, settings());
    // The file's diameter goes with its readers: the same file on the same picture must count
    // the same after a restart.
    if (const std::optional<int> diameter = SortSetupDiameter(*setup))
        model_.diameterLabel(method) = intText(*diameter);
    const std::string zoom = ZoomText(programSession().state().ZoomLevel);
    model_.zoomLabel(method) = zoom;
    sessionSignals().showMethodZoom(QString::fromStdString(zoom));
    // The Calculate window takes the file's score when the method is chosen below.
    model_.showSetup(*setup);
    ChangeTrip(true);
    const int index = tabOfMethod(method);
    tabIndex_ = -1;
    if (index == TabStrip1->currentIndex()) {
        chooseTab(index);
    } else {
        switching_ = true;
        TabStrip1->setCurrentIndex(index);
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

void frmColor::cmdSave_Click()
{
    if (appState().SortMethod == 0) {
        ShowNotice("Please selection sort method and repeat action.", kMsgInformation, 4000);
        return;
    }
    if (NoReadersDefined(true))
        return;
    const std::string folder =
        SetupStartFolder(appState().paths.ProgramPath, kSaveSortMethod, tabCaption(), true);
    if (!EnsureFolder(folder)) {
        ReportError("frmColor", "cmdSave_Click", kErrPathNotFound, "Path not found: " + folder);
        return;
    }
    frmDlgSave dialog(this);
    dialog.TypeF = kSaveSortMethod;
    dialog.PathSetup = folder;
    dialog.afterRun = diameterFollowsMethod;
    runModal(dialog);
}

void frmColor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel_Click();
        ReturnToInsertAndMove();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void LoadEtalon()
{
    frmColor* sort = objColor();
    const int method = appState().SortMethod;
    const std::string folder = SetupStartFolder(appState().paths.ProgramPath, kOpenSortMethod,
                                                sort ? sort->tabCaption() : std::string(), method != 0);
    if (!EnsureFolder(folder)) {
        ReportError("MobGLB", "LoadEtalon", kErrPathNotFound, "Path not found: " + folder);
        return;
    }
    frmDlgSave dialog(sort);
    dialog.TypeF = kOpenSortMethod;
    dialog.PathSetup = folder;
    dialog.afterRun = diameterFollowsMethod;
    runModal(dialog);
    if (dialog.ActCancel)
        return;
    programSession().readersChanged(appState().SortMethod);
}

} // namespace tintara
