/*
 * MapPicture draws the colour map into an offscreen image, paints the number labels, type marks,
 * border line and cursor over it, and passes mouse and key input up as signals. ColourMapWindow
 * owns one and registers it with the analysis session as the open colour map, so the session
 * paints squares into that picture. The window keeps the overlays in step with the session
 * signals: calculations, method choices, model rebuilds and target sampling. Clicks and arrow keys
 * move the cursor, show the chosen square's colour, illumination and target number, and broadcast
 * the choice. Alt keys and C are passed on as reader commands.
 */
#include "ui/colour/colour_map_window.h"
#include "io/program/program_services.h"

#include "core/colour/colour_measures.h"
#include "core/colour/reader_lookup.h"
#include "core/colour/colour_math.h"
#include "core/colour/sort_methods.h"
#include "ui/colour/colour_windows.h"
#include "core/targets/target_editor.h"
#include "core/targets/target_marks.h"
#include "core/targets/target_sampling.h"
#include "core/program/shared_procedures.h"
#include "ui/base/session_signals.h"
#include "ui/base/window_registry.h"
#include "core/base/notices.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace tintara {

namespace {

// ColorValue is split with redOf, greenOf and blueOf.
QColor qcolour(ColorValue c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

// The map is one pixel larger than its 17 x 16 grid of labels and squares on each side.
constexpr int kMapWidth = kMapColumns * kMapSquareSize + 2;
constexpr int kMapHeight = 16 * kMapSquareSize + 2;

QLabel* valueLabel(const QString& text, QWidget* parent, const char* name)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// The widget is fixed at the image's size. Strong focus lets the map take arrow keys after a
// click.
MapPicture::MapPicture(QWidget* parent) : QWidget(parent), image_(kMapWidth, kMapHeight, QImage::Format_RGB32)
{
    setObjectName("picPal2");
    setFixedSize(kMapWidth, kMapHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeAllCursor);
    clearPicture();
}

void MapPicture::clearPicture()
{
    // The grey fill shows wherever no square has been painted.
    image_.fill(QColor(192, 192, 192));
    update();
}

void MapPicture::fillRect(int left, int top, int right, int bottom, ColorValue colour)
{
    QPainter p(&image_);
    // right and bottom are exclusive: (0, 0, 10, 10) fills a 10 by 10 block.
    p.fillRect(QRect(left, top, right - left, bottom - top), qcolour(colour));
}

void MapPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
    QFont small = font();
    small.setPixelSize(8);
    p.setFont(small);
    // Labels are indexed by their number, from 1 to kMapNumberLabels, so index 0 of numberShown
    // and numberColour is never read here.
    for (int b = 1; b <= kMapNumberLabels; ++b) {
        if (!numberShown[static_cast<size_t>(b)])
            continue;
        const MapPoint at = MapNumberLabelPlace(b);
        p.setPen(qcolour(numberColour[static_cast<size_t>(b)]));
        // Below the square's top grid line, which would hide the tops of the digits.
        p.drawText(QRect(at.x - 7, at.y + 2, 14, 10), Qt::AlignHCenter | Qt::AlignTop, QString::number(b));
    }
    // Paint order sets what covers what: the image, then the numbers, then the type marks, then
    // the border line and finally the cursor on top.
    for (const TypeMark& mark : typeMarks) {
        const MapPoint at = MapTypeMarkPlace(mark.square);
        p.setPen(qcolour(mark.border));
        p.setBrush(qcolour(mark.fill));
        p.drawEllipse(QRect(at.x, at.y, kMapTypeMarkSize, kMapTypeMarkSize));
    }
    p.setBrush(Qt::NoBrush);
    if (borderShown) {
        p.setPen(QPen(Qt::white, 3));
        // The border is a white line three pixels wide, running down from borderPlace over the
        // square's height less two.
        p.drawLine(borderPlace.x, borderPlace.y, borderPlace.x, borderPlace.y + kMapSquareSize - 2);
    }
    p.setPen(QPen(qcolour(cursorColour), 3));
    p.setBrush(Qt::NoBrush);
    // The cursor is inset two pixels so it stays inside the square's outline.
    p.drawRect(QRect(cursor.x + 2, cursor.y + 2, kMapSquareSize - 2, kMapSquareSize - 2));
}

void MapPicture::mousePressEvent(QMouseEvent* event)
{
    // Any button other than left or right is reported as kNoButton.
    const int button = event->button() == Qt::LeftButton ? kLeftButton
                       : event->button() == Qt::RightButton ? kRightButton
                                                             : kNoButton;
    emit pressed(button, event->position().x(), event->position().y());
}

void MapPicture::keyPressEvent(QKeyEvent* event)
{
    // Escape is ignored so that it travels up to the window, whose keyPressEvent minimises it.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    emit keyPressed(event->key(), static_cast<int>(event->modifiers()));
}

// Without a session given, the window works on the program session.
ColourMapWindow::ColourMapWindow(QWidget* parent) : ColourMapWindow(programSession(), parent) {}

ColourMapWindow::ColourMapWindow(AnalysisSession& session, QWidget* parent)
    : ToolWindow("objPnt", "Targets colour", parent), session_(session)
{

    // The close button is disabled; the window is only minimised.
    closeButton()->setEnabled(false);
    methodLabel = valueLabel("None", titleLabel()->parentWidget(), "lblMethod");
    methodLabel->setStyleSheet("color: white;");
    // The method label goes right after the title in the title bar's horizontal layout.
    static_cast<QHBoxLayout*>(titleLabel()->parentWidget()->layout())->insertWidget(1, methodLabel);
    makeDraggable(methodLabel);

    mapPicture = new MapPicture(body());
    valuesFrame = new QGroupBox("Colour value, target - ", body());
    valuesFrame->setObjectName("Frame1");
    squareLabel = valueLabel("0", valuesFrame, "lblPalIDL");
    brightnessLabel = valueLabel("0", valuesFrame, "lblHue");
    colourValueLabel = valueLabel("0", valuesFrame, "lblRGB");
    borderCaptionLabel = valueLabel("H(border) =", valuesFrame, "lblHLab");
    borderValueLabel = valueLabel("0", valuesFrame, "lblH");
    refreshButton = new QPushButton("Refresh", valuesFrame);
    refreshButton->setObjectName("cmdRefresh");
    unsortButton = new QPushButton("Unsort", valuesFrame);
    unsortButton->setObjectName("cmdUnsort");
    unsortButton->setToolTip("Unsort method");
    for (QLabel* l : {brightnessLabel, colourValueLabel, borderValueLabel}) {
        l->setFrameShape(QFrame::Box);
        l->setMinimumWidth(72);
    }
    // Two rows keep the window no wider than the Sort methods window it sits under.
    auto* rows = new QVBoxLayout(valuesFrame);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* values = new QHBoxLayout;
    values->addWidget(new QLabel("ID", valuesFrame));
    values->addWidget(squareLabel);
    values->addSpacing(6);
    values->addWidget(new QLabel("Illumination", valuesFrame));
    values->addWidget(brightnessLabel);
    values->addWidget(new QLabel("[lum]", valuesFrame));
    values->addSpacing(6);
    values->addWidget(new QLabel("RGB", valuesFrame));
    values->addWidget(colourValueLabel);
    values->addWidget(new QLabel("[dec]", valuesFrame));
    values->addStretch(1);
    auto* commands = new QHBoxLayout;
    commands->addWidget(borderCaptionLabel);
    commands->addWidget(borderValueLabel);
    commands->addStretch(1);
    commands->addWidget(refreshButton);
    commands->addWidget(unsortButton);
    rows->addLayout(values);
    rows->addLayout(commands);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(mapPicture, 0, Qt::AlignHCenter);
    layout->addWidget(valuesFrame);
    // Dragging on the frame or the border labels moves the window like its title bar.
    for (QWidget* w : {static_cast<QWidget*>(valuesFrame), static_cast<QWidget*>(borderValueLabel), static_cast<QWidget*>(borderCaptionLabel)})
        makeDraggable(w);

    // The session paints the map while it rebuilds its colour model and as targets are sampled.
    reportMap_ = &session_.openColourMap(mapPicture, squareColours());
    const AppState& state = analysis();
    // Through these callbacks the session shows a number label and moves the border line while it
    // paints.
    reportMap_->showNumberLabel = [this](int label) { showNumberLabel(label, true); };
    reportMap_->setLineBorder = [this](int square) { MoveBorderLine(square); };

    connect(mapPicture, &MapPicture::pressed, this, &ColourMapWindow::onMapMousePress);
    connect(mapPicture, &MapPicture::keyPressed, this, &ColourMapWindow::mapKey);
    connect(refreshButton, &QPushButton::clicked, this, &ColourMapWindow::onRefresh);
    connect(unsortButton, &QPushButton::clicked, this, &ColourMapWindow::onUnsort);
    connect(minimiseButton(), &QToolButton::clicked, this, [] { ReturnToInsertAndMove(); });

    // Result marks belong to the targets they were made for; the captions follow the method.
    SessionSignals& heard = sessionSignals();
    connect(&heard, &SessionSignals::targetsChangedSignal, this, [this] {
        if (!mapPicture->typeMarks.empty()) {
            mapPicture->typeMarks.clear();
            mapPicture->update();
        }
    });
    connect(&heard, &SessionSignals::methodChosenSignal, this, &ColourMapWindow::methodChosen);
    // Once the colour model is rebuilt the cursor steps to the first square and the map is drawn.
    connect(&heard, &SessionSignals::colourModelRebuiltSignal, this, [this] {
        // The key goes through the same path as a user's key, so when the square has a colour its
        // values are shown and broadcast too.
        onMapKeyPress(Qt::Key_Left);
        mapPicture->update();
    });
    // A calculation reads every target's colour again: the squares wait for them.
    connect(&heard, &SessionSignals::calculationStartedSignal, this, &ColourMapWindow::showColoursBeingRead);
    // New readers (a sort-method setup loaded): the first square is chosen again.
    connect(&heard, &SessionSignals::readersChangedSignal, this, [this] { onMapMousePress(kLeftButton, 1, 1); });
    connect(&heard, &SessionSignals::resultsClearedSignal, this, [this] {
        mapPicture->typeMarks.clear();
        mapPicture->update();
    });
    // A finished count marks each square with its type.
    connect(&heard, &SessionSignals::calculatedSignal, this, [this](const CalculationResult& result) {
        if (!result.completed)
            return;
        mapPicture->typeMarks.clear();
        // Marks with no square, that is 0 or below, get no circle.
        for (const CalcMark& mark : result.marks)
            if (mark.square > 0)
                mapPicture->typeMarks.push_back({mark.square, ResultMarkFill(mark.typeIndex),
                                              ResultMarkBorder(mark.typeIndex)});
        mapPicture->update();
    });
    connect(&heard, &SessionSignals::balanceBorderChosen, this, [this](const QString& text) { borderValueLabel->setText(text); });
    // The first target sampled shows its colour here; the current type and border of the Sort
    // methods window show in the cursor and the border line.
    connect(&heard, &SessionSignals::firstTargetShown, this, [this](ColorValue colour, bool onlyTarget) {
        if (onlyTarget)
            squareLabel->setText("1");
        // A colour one below kUnsetColor is shown as kUnsetColor.
        colourValueLabel->setText(QString::number(colour == kUnsetColor - 1 ? kUnsetColor : colour));
        const ResolvedColor rgb = ColorToRGB(colour);
        brightnessLabel->setText(QString::number(Illumination(rgb.R, rgb.G, rgb.B)));
    });
    connect(&heard, &SessionSignals::currentTypeShown, this, &ColourMapWindow::setCursorColour);
    connect(&heard, &SessionSignals::balanceBorderShown, this, &ColourMapWindow::showBorder);
    connect(&heard, &SessionSignals::readerTakenSignal, this, [this] {
        if (isVisible())
            mapPicture->setFocus();
    });
    connect(&heard, &SessionSignals::unsortedShown, this, [this] { methodLabel->setText("Unsort"); });
    connect(&heard, &SessionSignals::allClearedShown, this, [this] {
        hideNumberLabels();
        PaintMap();
    });
    // The numbers and the cursor follow the targets as they are sampled, read again or put back.
    connect(&heard, &SessionSignals::mapNumberShownSignal, this, [this](int number, ColorValue colour) {
        setNumberColour(number, colour);
        showNumberLabel(number, true);
    });
    // All labels are hidden first, then numbers 1 to live are shown in one colour; live 0 leaves
    // them all hidden.
    connect(&heard, &SessionSignals::mapNumbersResetSignal, this, [this](int live, ColorValue colour) {
        hideNumberLabels();
        for (int number = 1; number <= live; ++number) {
            setNumberColour(number, colour);
            showNumberLabel(number, true);
        }
    });
    // One number is hidden, then numbers 1 to numbered are shown again.
    connect(&heard, &SessionSignals::mapSquaresRepaintedSignal, this, [this](int blankNumber, int numbered) {
        showNumberLabel(blankNumber, false);
        for (int number = 1; number <= numbered; ++number)
            showNumberLabel(number, true);
        mapPicture->update();
    });
    connect(&heard, &SessionSignals::mapSquareShownSignal, this,
            [this](int square) { moveCursorTo(MapCursorOfNumber(square)); });

    PaintMap();
    // The first target's colour, or 0 with no targets, with the same kUnsetColor mapping as above.
    const ColorValue first = state.TargetColors.empty() ? 0 : state.TargetColors.front();
    colourValueLabel->setText(QString::number(first == kUnsetColor - 1 ? kUnsetColor : first));
    // All labels start in the map number colour of the current marking option.
    const ColorValue numbers = TargetMarkingColours(MarkingOption()).mapNumber;
    for (int b = 1; b <= kMapNumberLabels; ++b)
        mapPicture->numberColour[static_cast<size_t>(b)] = numbers;
    // The border value and caption stay hidden until balanceBorderShown arrives; ShowBorderValue
    // only sets the caption text.
    borderValueLabel->hide();
    borderCaptionLabel->hide();
    ShowBorderValue();
    // The cursor starts in the current type's mark fill.
    mapPicture->cursorColour = ResultMarkFill(state.CurrentType);
}

ColourMapWindow::~ColourMapWindow()
{
    // The map is closed only while the session still holds this window's map, so a map opened
    // since then is left alone.
    if (session_.colourMap() == reportMap_)
        session_.closeColourMap();
}

// as_const selects the const state overload, so the window reads the state without being able to
// change it.
const AppState& ColourMapWindow::analysis() const { return std::as_const(session_).state(); }

void ColourMapWindow::showColoursBeingRead()
{
    const AppState& state = analysis();
    // With no target slots nothing is marked as being read.
    if (state.TargetSlots == 0)
        return;
    // The label after the last live target is hidden and that square is painted unset.
    showNumberLabel(state.LiveTargets + 1, false);
    // Only the square is painted: the session's list of the map's colours is made anew.
    std::vector<ColorValue> painted;
    // painted only receives the square's colour and is thrown away afterwards.
    PaintMapSquare(*mapPicture, state.LiveTargets, kUnsetColor, false, painted, squareColours());
    TargetEditor& editor = session_.editor();
    if (!editor.links().picture())
        return;
    // With a sort method chosen and a picture open, labels 1 up to the number of visible targets
    // are shown again.
    if (state.SortMethod != 0) {
        int count = 0;
        for (int slot = 1; slot <= editor.table().slotCount(); ++slot)
            if (editor.table().isVisible(slot))
                showNumberLabel(++count, true);
    }
    mapPicture->update();
}

void ColourMapWindow::placeWindow()
{
    // adjustSize runs first so the window's size is settled before it is placed.
    adjustSize();
    // Under the Sort methods window where it is open.
    if (const QWidget* sort = FindWindowByKey("objColor"))
        move(sort->x(), sort->y() + sort->frameGeometry().height());
    else
        ToolWindow::placeWindow();
}

MapSquareColours ColourMapWindow::squareColours() const
{
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    // Square outlines take the palette's text colour, and empty squares the unset colour.
    return {rgbColor(text.red(), text.green(), text.blue()), kUnsetColor};
}

void ColourMapWindow::PaintMap()
{
    mapPicture->clearPicture();
    const MapSquareColours colours = squareColours();
    // Every square is outlined and filled as unset; the session paints the real colours later.
    for (int k = 0; k < kMapSquares; ++k) {
        const MapPoint at = MapSquareOrigin(k);
        DrawSquareRect(*mapPicture, 0, at.x, at.y, at.x + kMapSquareSize, at.y + kMapSquareSize, colours.outline,
                       colours.unset);
    }
    mapPicture->update();
}

void ColourMapWindow::RepaintSquares() { session_.repaintMapSquares(); }

void ColourMapWindow::MoveBorderLine(int square)
{
    // borderSquare remembers the square and is reset to 0 when a method is chosen.
    borderSquare = square;
    mapPicture->borderPlace = MapBorderLinePlace(square);
    mapPicture->update();
}

void ColourMapWindow::ShowBorderValue()
{
    const std::string caption = BorderCaption(analysis().SortMethod);
    // A method without a caption keeps the previous caption.
    if (!caption.empty())
        borderCaptionLabel->setText(QString::fromStdString(caption));
}

void ColourMapWindow::showBorder(bool shown)
{
    borderValueLabel->setVisible(shown);
    borderCaptionLabel->setVisible(shown);
    mapPicture->borderShown = shown;
    mapPicture->update();
}

void ColourMapWindow::ShowChosenSquare(ColorValue colour, int square)
{
    const ResolvedColor rgb = ColorToRGB(colour);
    brightnessLabel->setText(QString::number(Illumination(rgb.R, rgb.G, rgb.B)));
    colourValueLabel->setText(QString::number(colour));
    int number = 0;
    // Only squares below LiveTargets hold a target. A number from HighlightColour of 0 or less is
    // reported as 0 and leaves the ID label unchanged.
    if (square < analysis().LiveTargets) {
        number = session_.editor().HighlightColour(colour);
        if (number > 0)
            squareLabel->setText(QString::number(number));
        else
            number = 0;
    }
    // The square is broadcast counted from 1, so square 0 goes out as 1.
    sessionSignals().chooseMapSquare(colour, square + 1, number);
}

void ColourMapWindow::onMapMousePress(int button, double x, double y)
{
    const int square = MapSquareAt(x, y);
    // A negative square means the press missed the grid and is ignored. A right press shows the
    // values without moving the cursor.
    if (square < 0)
        return;
    if (button == kLeftButton)
        moveCursorTo(MapCursorAt(x, y));
    const auto& colours = analysis().MapColors;
    // Squares beyond the stored colours are shown as unset.
    const ColorValue colour =
        static_cast<size_t>(square) < colours.size() ? colours[static_cast<size_t>(square)] : kUnsetColor;
    ShowChosenSquare(colour, square);
    mapPicture->setFocus();
}

void ColourMapWindow::onMapKeyPress(int key)
{
    MapKey move = MapKey::Other;
    switch (key) {
    case Qt::Key_Left: move = MapKey::Left; break;
    case Qt::Key_Right: move = MapKey::Right; break;
    case Qt::Key_Up: move = MapKey::Up; break;
    case Qt::Key_Down: move = MapKey::Down; break;
    default: break;
    }
    // Any other key passes MapKey::Other to MapCursorMove.
    moveCursorTo(MapCursorMove(mapPicture->cursor, move));
    const int square = MapSquareOfCursor(mapPicture->cursor);
    const auto& colours = analysis().MapColors;
    // Beyond the stored colours the cursor has already moved but no values are shown.
    if (static_cast<size_t>(square) >= colours.size())
        return;
    const ColorValue colour = colours[static_cast<size_t>(square)];
    ShowChosenSquare(colour, square);
}

void ColourMapWindow::mapKey(int key, int modifiers)
{
    const bool alt = (modifiers & Qt::AltModifier) != 0;
    using Command = SessionSignals::ReaderCommand;
    SessionSignals& session = sessionSignals();
    // Alt+L and Alt+R take a reader and Alt with an arrow steps the type. C clears whatever the
    // modifiers, Alt included, since no branch above takes Alt+C. Every other key, plain arrows
    // among them, moves the cursor.
    if (alt && key == Qt::Key_L)
        session.commandReaders(Command::TakeLeft);
    else if (alt && key == Qt::Key_R)
        session.commandReaders(Command::TakeRight);
    else if (alt && key == Qt::Key_Left)
        session.commandReaders(Command::PriorType);
    else if (alt && key == Qt::Key_Right)
        session.commandReaders(Command::NextType);
    else if (key == Qt::Key_C)
        session.commandReaders(Command::Clear);
    else
        onMapKeyPress(key);
}

void ColourMapWindow::showNumberLabel(int label, bool shown)
{
    // Numbers outside 1 to kMapNumberLabels are ignored, such as the label after the last one when
    // all are live.
    if (label < 1 || label > kMapNumberLabels)
        return;
    mapPicture->numberShown[static_cast<size_t>(label)] = shown;
    mapPicture->update();
}

void ColourMapWindow::setNumberColour(int label, ColorValue colour)
{
    if (label < 1 || label > kMapNumberLabels)
        return;
    mapPicture->numberColour[static_cast<size_t>(label)] = colour;
    mapPicture->update();
}

void ColourMapWindow::hideNumberLabels()
{
    mapPicture->numberShown.fill(false);
    mapPicture->update();
}

void ColourMapWindow::setCursorColour(ColorValue colour)
{
    mapPicture->cursorColour = colour;
    mapPicture->update();
}

void ColourMapWindow::moveCursorTo(MapPoint place)
{
    mapPicture->cursor = place;
    mapPicture->update();
}

void ColourMapWindow::onRefresh()
{
    // The result marks are cleared and the squares repainted. The colour model is rebuilt only
    // when a sort method is chosen.
    session_.editor().ClearAllResultMarks();
    RepaintSquares();
    if (analysis().SortMethod != 0)
        session_.rebuildColourModel();
}

void ColourMapWindow::onUnsort() { session_.requestUnsort(true); }

void ColourMapWindow::methodChosen(int method)
{
    // Method 0 leaves the method label and the border value as they were.
    borderSquare = 0;
    if (method != 0) {
        if (methodHasHalves(method)) {
            const std::string border = BalanceBorderText(method, settings());
            // An empty border text shows "0.0".
            borderValueLabel->setText(QString::fromStdString(border.empty() ? "0.0" : border));
        }
        methodLabel->setText(QString::fromStdString(sortMethodInfo(method).caption));
    }
    ShowBorderValue();
}

void ColourMapWindow::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape minimises; one with a modifier goes on to the base window. Escape
    // pressed on the map arrives here as well, because MapPicture ignores it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        onMinimise();
        ReturnToInsertAndMove();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

} // namespace tintara
