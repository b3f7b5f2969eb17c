/*
 * Builds a frameless, modal tool dialog for choosing a grey colour: a row of grey cells with their
 * values printed below, a slider, a number label and OK/Exit buttons. Cell clicks and slider moves
 * set shownColour_ and its label, and a red frame marks the matching cell. OK copies shownColour_
 * into chosenColour and sets accepted to 1, while Exit sets accepted to 0. prepare runs once,
 * called directly or on the first show, and places the window and shows chosenColour before the
 * user acts.
 */
#include "ui/detection/grey_picker_window.h"

#include "core/colour/colour_math.h"
#include "core/detection/detection_window_rules.h"
#include "core/base/window_keys.h"
#include "ui/base/caption_drag.h"
#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"
#include "ui/base/twips.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace tintara {

namespace {

// Builds a style-sheet colour such as "rgb(128,128,128)" from the colour's red, green and blue
// parts, for the cells' backgrounds.
QString css(ColorValue c) { return QString("rgb(%1,%2,%3)").arg(redOf(c)).arg(greenOf(c)).arg(blueOf(c)); }

QToolButton* button(QWidget* parent, const char* name, const QString& text, const char* tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    // Without focus, a click on these buttons leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

GreyPickerWindow::GreyPickerWindow(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName("frmAutoPalett");
    setWindowTitle(QString::fromStdString(WindowCaption("frmAutoPalett")));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(2);

    // The window has no system frame, so this dark strip acts as its caption, holding the title
    // and the minimise and close buttons.
    auto* strip = new QFrame(this);
    strip->setFixedHeight(TwipsToPixelsY(240));
    strip->setAutoFillBackground(true);
    QPalette blue = strip->palette();
    blue.setColor(QPalette::Window, QColor(0, 0, 128));
    blue.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(blue);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(4, 0, 2, 0);
    auto* title = new QLabel("Select Colour", strip);
    title->setObjectName("lblMira");
    stripRow->addWidget(title);
    stripRow->addStretch(1);
    minimiseButton = button(strip, "cmdMin", "_", "Minimize");
    closeButton = button(strip, "cmdQuit", "x", "Exit");
    closeButton->setEnabled(false);
    stripRow->addWidget(minimiseButton);
    stripRow->addWidget(closeButton);
    outer->addWidget(strip);
    CaptionDrag::install(strip);
    CaptionDrag::install(title);

    auto* cells = new QGridLayout;
    cells->setHorizontalSpacing(1);
    cells->setVerticalSpacing(0);
    // Each cell sends its mouse events through this window's eventFilter, and the cell's pointer
    // is kept so the filter can tell which cell was hit. Below cell n a small label prints 16·n,
    // so cell 3 reads 48.
    for (int n = 0; n < kGreyCells; ++n) {
        auto* cell = new QLabel(this);
        cell->setObjectName(QString("lblEtal_%1").arg(n));
        cell->setFixedSize(20, 20);
        cell->installEventFilter(this);
        greyCells[static_cast<size_t>(n)] = cell;
        cells->addWidget(cell, 0, n);
        auto* value = new QLabel(QString::number(16 * n), this);
        QFont small = value->font();
        small.setPointSize(6);
        value->setFont(small);
        value->setAlignment(Qt::AlignCenter);
        cells->addWidget(value, 1, n);
    }
    outer->addLayout(cells);

    greySlider = new QSlider(Qt::Horizontal, this);
    greySlider->setObjectName("hsbDiameter");
    // With 0 to 256 in steps of 16, the ticks fall on the same values that are printed under the
    // cells.
    greySlider->setRange(0, 256);
    greySlider->setSingleStep(16);
    greySlider->setPageStep(16);
    greySlider->setTickInterval(16);
    greySlider->setTickPosition(QSlider::TicksBelow);
    outer->addWidget(greySlider);
    connect(greySlider, &QSlider::valueChanged, this, &GreyPickerWindow::sliderMoved);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Color at Enter:", this));
    colourNumberLabel = new QLabel("0", this);
    colourNumberLabel->setObjectName("lblColor");
    bottom->addWidget(colourNumberLabel);
    bottom->addStretch(1);
    okButton = button(this, "cmdOK", "OK", "Select Colour");
    exitButton = button(this, "cmdExit", "Exit", "Exit");
    bottom->addWidget(okButton);
    bottom->addWidget(exitButton);
    outer->addLayout(bottom);

    connect(okButton, &QToolButton::clicked, this, &GreyPickerWindow::onOk);
    connect(exitButton, &QToolButton::clicked, this, &GreyPickerWindow::onExit);
    connect(closeButton, &QToolButton::clicked, this, &GreyPickerWindow::onExit);
    connect(minimiseButton, &QToolButton::clicked, this, &QWidget::showMinimized);
    RegisterWindow(this);
}

void GreyPickerWindow::prepare()
{
    prepared_ = true;
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - width() - TwipsToPixelsX(150), TwipsToPixelsY(230));
    MoveToFreeSpace(this);
    SetTopMost(this, true);
    // Hides the frame and resets framed_ to -1, so a chosenColour that matches no cell leaves no
    // cell framed.
    frameCell(-1);
    showColour(chosenColour);
    // The slider takes the red part of the colour. It is set without its signal so that
    // sliderMoved does not replace the colour just shown.
    setSliderQuietly(ColorToRGB(chosenColour).R);
    // The search runs from the last cell down, so when several cells match, the lowest index is
    // the one that is kept.
    for (int n = kGreyCells - 1; n >= 0; --n) {
        if (GreyCellColour(n) == chosenColour)
            framed_ = n;
    }
    frameCell(framed_);
}

void GreyPickerWindow::showEvent(QShowEvent* event)
{
    if (!prepared_)
        prepare();
    QDialog::showEvent(event);
}

void GreyPickerWindow::frameCell(int cell)
{
    framed_ = cell;
    for (int n = 0; n < kGreyCells; ++n) {
        // Every cell's style is rewritten on each call: the framed one gets a thick red border and
        // all others a thin grey one, and each keeps its own colour as background.
        const QString border = n == cell ? "2px solid red" : "1px solid gray";
        greyCells[static_cast<size_t>(n)]->setStyleSheet(
            QString("background-color: %1; border: %2;").arg(css(GreyCellColour(n)), border));
    }
}

void GreyPickerWindow::setSliderQuietly(int value)
{
    // Blocks valueChanged until the end of this scope. Otherwise sliderMoved would run, turn the
    // slider value back into a colour and move the frame.
    const QSignalBlocker quiet(greySlider);
    greySlider->setValue(value);
}

void GreyPickerWindow::cellClick(int cell)
{
    frameCell(cell);
    const ColorValue colour = GreyCellColour(cell);
    showColour(colour);
    setSliderQuietly(redOf(colour));
}

void GreyPickerWindow::cellDoubleClick(int cell)
{
    // The cell is shown and framed first, so onOk takes the colour of this cell.
    cellClick(cell);
    onOk();
}

void GreyPickerWindow::sliderMoved(int value)
{
    const ColorValue colour = GreySliderColour(value);
    showColour(colour);
    // The frame goes to whatever cell GreyCellOf gives for the slider's colour.
    frameCell(GreyCellOf(colour));
}

void GreyPickerWindow::onOk()
{
    // OK takes the colour on view, whether a cell or the slider put it there.
    chosenColour = shownColour_;
    accepted = 1;
    accept();
}

void GreyPickerWindow::showColour(ColorValue colour)
{
    shownColour_ = colour;
    colourNumberLabel->setText(QString::number(colour));
}

void GreyPickerWindow::onExit()
{
    accepted = 0;
    reject();
}

bool GreyPickerWindow::eventFilter(QObject* watched, QEvent* event)
{
    for (int n = 0; n < kGreyCells; ++n) {
        if (watched != greyCells[static_cast<size_t>(n)])
            continue;
        if (event->type() == QEvent::MouseButtonPress) {
            cellClick(n);
            // Returning true consumes the press, so the label does no further handling of its own.
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            cellDoubleClick(n);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tintara
