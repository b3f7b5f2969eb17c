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
const ChannelInfo kChannels[4] = {{"None", QColor(), "RGB channel"},
                                  {"", QColor(255, 0, 0), "RED channel"},
                                  {"", QColor(0, 255, 0), "GREEN channel"},
                                  {"", QColor(0, 0, 255), "BLUE channel"}};
} // namespace

frmAutoShColor::frmAutoShColor(frmAutoDetect* myForm, QWidget* parent)
    : ToolWindow("frmAutoShColor", "Shift Colour", parent), MyForm(myForm)
{
    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(6, 4, 6, 4);
    for (int i = 0; i < 4; ++i) {
        auto* option = new QRadioButton(body());
        option->setObjectName(QString("opbTypColor_%1").arg(i));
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
        opbTypColor[static_cast<size_t>(i)] = option;
        lblR[static_cast<size_t>(i)] = label;
        connect(option, &QRadioButton::clicked, this, [this, i] { selectOption(i); });
    }
    opbTypColor[0]->setChecked(true);

    auto* buttons = new QHBoxLayout;
    cmdOK = new QToolButton(body());
    cmdOK->setObjectName("cmdOK");
    cmdOK->setText("OK");
    cmdOK->setToolTip("Select Channel");
    cmdExit = new QToolButton(body());
    cmdExit->setObjectName("cmdExit");
    cmdExit->setText("Exit");
    cmdExit->setToolTip("Exit");
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdExit);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(cmdOK, &QToolButton::clicked, this, &frmAutoShColor::cmdOK_Click);
    connect(cmdExit, &QToolButton::clicked, this, &frmAutoShColor::cmdExit_Click);
    connect(cmdQuit(), &QToolButton::clicked, this, [this] { TypAkceSelect = 0; });
}

void frmAutoShColor::placeWindow()
{
    adjustSize();
    if (!MyForm)
        return ToolWindow::placeWindow();
    const QRect owner = MyForm->frameGeometry();
    move(owner.left() + owner.width() - width() + TwipsToPixelsX(100), owner.top() + TwipsToPixelsY(450));
}

void frmAutoShColor::selectOption(int i)
{
    if (selecting_)
        return;
    selecting_ = true;
    for (int k = 0; k < 4; ++k)
        opbTypColor[static_cast<size_t>(k)]->setChecked(k == i);
    selecting_ = false;
    TypAkceSelect = i;
}

void frmAutoShColor::cmdOK_Click()
{
    int selected = 0;
    for (int k = 3; k >= 0; --k)
        if (opbTypColor[static_cast<size_t>(k)]->isChecked())
            selected = k;
    if (MyForm)
        MyForm->BuildShiftColor(selected);
}

void frmAutoShColor::cmdExit_Click()
{
    TypAkceSelect = 0;
    unload();
}

bool frmAutoShColor::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 4; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (watched == lblR[k] &&
            (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
            selectOption(i);
            return true;
        }
        if (watched == opbTypColor[k] && event->type() == QEvent::MouseButtonDblClick) {
            TypAkceSelect = i;
            unload();
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

} // namespace tintara
