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

QString css(ColorValue c) { return QString("rgb(%1,%2,%3)").arg(redOf(c)).arg(greenOf(c)).arg(blueOf(c)); }

QToolButton* button(QWidget* parent, const char* name, const QString& text, const char* tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

frmAutoPalett::frmAutoPalett(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName("frmAutoPalett");
    setWindowTitle(QString::fromStdString(WindowCaption("frmAutoPalett")));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(2);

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
    cmdMin = button(strip, "cmdMin", "_", "Minimize");
    cmdQuit = button(strip, "cmdQuit", "x", "Exit");
    cmdQuit->setEnabled(false);
    stripRow->addWidget(cmdMin);
    stripRow->addWidget(cmdQuit);
    outer->addWidget(strip);
    CaptionDrag::install(strip);
    CaptionDrag::install(title);

    auto* cells = new QGridLayout;
    cells->setHorizontalSpacing(1);
    cells->setVerticalSpacing(0);
    for (int n = 0; n < kGreyCells; ++n) {
        auto* cell = new QLabel(this);
        cell->setObjectName(QString("lblEtal_%1").arg(n));
        cell->setFixedSize(20, 20);
        cell->installEventFilter(this);
        lblEtal[static_cast<size_t>(n)] = cell;
        cells->addWidget(cell, 0, n);
        auto* value = new QLabel(QString::number(16 * n), this);
        QFont small = value->font();
        small.setPointSize(6);
        value->setFont(small);
        value->setAlignment(Qt::AlignCenter);
        cells->addWidget(value, 1, n);
    }
    outer->addLayout(cells);

    hsbDiameter = new QSlider(Qt::Horizontal, this);
    hsbDiameter->setObjectName("hsbDiameter");
    hsbDiameter->setRange(0, 256);
    hsbDiameter->setSingleStep(16);
    hsbDiameter->setPageStep(16);
    hsbDiameter->setTickInterval(16);
    hsbDiameter->setTickPosition(QSlider::TicksBelow);
    outer->addWidget(hsbDiameter);
    connect(hsbDiameter, &QSlider::valueChanged, this, &frmAutoPalett::sliderMoved);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Color at Enter:", this));
    lblColor = new QLabel("0", this);
    lblColor->setObjectName("lblColor");
    bottom->addWidget(lblColor);
    bottom->addStretch(1);
    cmdOK = button(this, "cmdOK", "OK", "Select Colour");
    cmdExit = button(this, "cmdExit", "Exit", "Exit");
    bottom->addWidget(cmdOK);
    bottom->addWidget(cmdExit);
    outer->addLayout(bottom);

    connect(cmdOK, &QToolButton::clicked, this, &frmAutoPalett::cmdOK_Click);
    connect(cmdExit, &QToolButton::clicked, this, &frmAutoPalett::cmdExit_Click);
    connect(cmdQuit, &QToolButton::clicked, this, &frmAutoPalett::cmdExit_Click);
    connect(cmdMin, &QToolButton::clicked, this, &QWidget::showMinimized);
    RegisterWindow(this);
}

void frmAutoPalett::prepare()
{
    prepared_ = true;
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - width() - TwipsToPixelsX(150), TwipsToPixelsY(230));
    MoveToFreeSpace(this);
    SetTopMost(this, true);
    frameCell(-1);
    lblColor->setText(QString::number(SelColor));
    setSliderQuietly(ColorToRGB(SelColor).R);
    for (int n = kGreyCells - 1; n >= 0; --n) {
        if (GreyCellColour(n) == SelColor)
            framed_ = n;
    }
    frameCell(framed_);
}

void frmAutoPalett::showEvent(QShowEvent* event)
{
    if (!prepared_)
        prepare();
    QDialog::showEvent(event);
}

void frmAutoPalett::frameCell(int cell)
{
    framed_ = cell;
    for (int n = 0; n < kGreyCells; ++n) {
        const QString border = n == cell ? "2px solid red" : "1px solid gray";
        lblEtal[static_cast<size_t>(n)]->setStyleSheet(
            QString("background-color: %1; border: %2;").arg(css(GreyCellColour(n)), border));
    }
}

void frmAutoPalett::setSliderQuietly(int value)
{
    const QSignalBlocker quiet(hsbDiameter);
    hsbDiameter->setValue(value);
}

void frmAutoPalett::cellClick(int cell)
{
    frameCell(cell);
    const ColorValue colour = GreyCellColour(cell);
    lblColor->setText(QString::number(colour));
    setSliderQuietly(redOf(colour));
}

void frmAutoPalett::cellDoubleClick(int cell)
{
    cellClick(cell);
    cmdOK_Click();
}

void frmAutoPalett::sliderMoved(int value)
{
    const ColorValue colour = GreySliderColour(value);
    lblColor->setText(QString::number(colour));
    frameCell(GreyCellOf(colour));
}

void frmAutoPalett::cmdOK_Click()
{
    SelColor = static_cast<ColorValue>(leadingInteger(lblColor->text().toStdString()));
    TypAkce = 1;
    accept();
}

void frmAutoPalett::cmdExit_Click()
{
    TypAkce = 0;
    reject();
}

bool frmAutoPalett::eventFilter(QObject* watched, QEvent* event)
{
    for (int n = 0; n < kGreyCells; ++n) {
        if (watched != lblEtal[static_cast<size_t>(n)])
            continue;
        if (event->type() == QEvent::MouseButtonPress) {
            cellClick(n);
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
