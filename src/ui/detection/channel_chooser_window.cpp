/*
 * A small tool window for choosing which colour channel a detection window shows: none (plain
 * RGB), red, green or blue. Four radio buttons, each paired with a label, are made mutually
 * exclusive by selectOption rather than by Qt. Clicking a label or an option records the choice in
 * chosenChannel. OK passes the checked index to the owning window's ShowOneChannel.
 * Double-clicking an option also records it and closes the window, while Exit and the close button
 * reset chosenChannel to 0.
 */
#include "ui/detection/channel_chooser_window.h"

#include "ui/detection/detection_window.h"
#include "ui/base/twips.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

namespace tintara {

namespace {
struct ChannelInfo {
    const char* text;
    QColor swatch;
    const char* toolTip;
};
// Entry 0 has an invalid QColor, so its label gets no swatch style and shows "None"; the other
// three show a coloured box with no text.
const ChannelInfo kChannels[4] = {{"None", QColor(), "RGB channel"},
                                  {"", QColor(255, 0, 0), "RED channel"},
                                  {"", QColor(0, 255, 0), "GREEN channel"},
                                  {"", QColor(0, 0, 255), "BLUE channel"}};
} // namespace

ChannelChooserWindow::ChannelChooserWindow(DetectionWindow* myForm, QWidget* parent)
    : ToolWindow("frmAutoShColor", "Shift Colour", parent), detectionWindow(myForm)
{
    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(6, 4, 6, 4);
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(body());
        option->setObjectName(QString("opbTypColor_%1").arg(i));
        // Exclusivity is handled by selectOption, because the labels also select options and
        // auto-exclusive radio buttons cannot be unchecked by code.
        option->setAutoExclusive(false);
        option->installEventFilter(this);
        auto* label = new QLabel(kChannels[i].text, body());
        label->setObjectName(QString("lblR_%1").arg(i));
        label->setToolTip(kChannels[i].toolTip);
        label->setFixedSize(34, 16);
        if (kChannels[i].swatch.isValid())
            label->setStyleSheet(QString("background-color: %1; border: 1px solid black;").arg(kChannels[i].swatch.name()));
        label->installEventFilter(this);
        grid->addWidget(option, i, 0);
        grid->addWidget(label, i, 1);
        channelOptions[static_cast<size_t>(i)] = option;
        channelLabels[static_cast<size_t>(i)] = label;
        connect(option, &QRadioButton::clicked, this, [this, i] { selectOption(i); });
    }
    channelOptions[0]->setChecked(true);

    auto* buttons = new QHBoxLayout;
    okButton = new QToolButton(body());
    okButton->setObjectName("cmdOK");
    okButton->setText("OK");
    okButton->setToolTip("Select Channel");
    exitButton = new QToolButton(body());
    exitButton->setObjectName("cmdExit");
    exitButton->setText("Exit");
    exitButton->setToolTip("Exit");
    buttons->addWidget(okButton);
    buttons->addWidget(exitButton);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(okButton, &QToolButton::clicked, this, &ChannelChooserWindow::onOk);
    connect(exitButton, &QToolButton::clicked, this, &ChannelChooserWindow::onExit);
    connect(closeButton(), &QToolButton::clicked, this, [this] { chosenChannel = 0; });
}

void ChannelChooserWindow::placeWindow()
{
    adjustSize();
    if (!detectionWindow)
        return ToolWindow::placeWindow();
    const QRect owner = detectionWindow->frameGeometry();
    // Puts the window's right edge 100 twips past the detection window's right edge and 450 twips
    // below its top.
    move(owner.left() + owner.width() - width() + TwipsToPixelsX(100), owner.top() + TwipsToPixelsY(450));
}

void ChannelChooserWindow::selectOption(int i)
{
    if (selecting_)
        return;
    // The flag stops a nested call while the four options are being checked and unchecked.
    selecting_ = true;
    for (int k = 0; k < 4; ++k)
        channelOptions[static_cast<size_t>(k)]->setChecked(k == i);
    selecting_ = false;
    chosenChannel = i;
}

void ChannelChooserWindow::onOk()
{
    int selected = 0;
    // Scanning from 3 down keeps the lowest checked index, and when nothing is checked the result
    // stays 0, plain RGB.
    for (int k = 3; k >= 0; --k)
        if (channelOptions[static_cast<size_t>(k)]->isChecked())
            selected = k;
    if (detectionWindow)
        detectionWindow->ShowOneChannel(selected);
}

void ChannelChooserWindow::onExit()
{
    chosenChannel = 0;
    unload();
}

bool ChannelChooserWindow::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 4; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (watched == channelLabels[k] &&
            (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
            selectOption(i);
            return true;
        }
        // A double click on an option chooses that channel and closes the window at once, without
        // going through OK.
        if (watched == channelOptions[k] && event->type() == QEvent::MouseButtonDblClick) {
            chosenChannel = i;
            unload();
            return true;
        }
    }
    // Any other event on these widgets, or on any other watched object, goes on to the base
    // window's filter.
    return ToolWindow::eventFilter(watched, event);
}

} // namespace tintara
