#include "ui/targets/random_window.h"
#include "io/program/program_services.h"

#include "core/targets/random_targets.h"
#include "core/targets/target_editor.h"
#include "ui/targets/small_tool_place.h"
#include "core/base/numbers.h"
#include "core/base/settings_store.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

namespace tintara {

RandomWindow::RandomWindow(QWidget* parent) : ToolWindow("frmRandom", "Random", parent)
{
    controlsFrame = new QGroupBox("Random targets, [count]", body());
    controlsFrame->setObjectName("frmRadius");
    slider = new QSlider(Qt::Horizontal, controlsFrame);
    slider->setObjectName("hsbDiameter");
    slider->setRange(kRandomSliderMin, kRandomSliderMax);
    // Small tick captions keep the window clear of the zoom window that opens beside it.
    auto* ticks = new QHBoxLayout;
    ticks->setSpacing(2);
    QFont small = font();
    if (small.pointSizeF() > 7.0)
        small.setPointSizeF(7.0);
    for (const char* t : {"100", "121", "145", "169", "198", "225"}) {
        auto* l = new QLabel(t, controlsFrame);
        l->setStyleSheet("color: red;");
        l->setFont(small);
        ticks->addWidget(l);
        ticks->addStretch(1);
    }
    auto* caption = new QLabel("Max count", controlsFrame);
    valueLabel = new QLabel(controlsFrame);
    valueLabel->setObjectName("lblRadius");
    valueLabel->setFrameShape(QFrame::Box);
    valueLabel->setMinimumWidth(36);
    valueLabel->setAlignment(Qt::AlignCenter);
    auto* grid = new QGridLayout(controlsFrame);
    grid->addWidget(slider, 0, 0);
    grid->addLayout(ticks, 1, 0);
    grid->addWidget(caption, 0, 1);
    grid->addWidget(valueLabel, 0, 2);
    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(controlsFrame);
    makeDraggable(controlsFrame);

    connect(slider, &QSlider::valueChanged, this, [this](int v) {
        if (!guard_)
            countChanged(v);
    });

    const RandomWindowCount count = RandomCountAtLoad(settings().dia("cdRandomSetting"));
    if (count.writeBack)
        settings().setDia("cdRandomSetting", count.text);
    const int value = static_cast<int>(leadingInteger(count.text));
    // A stored count outside the slider's range stays as stored; the slider shows its nearest end.
    guard_ = value < kRandomSliderMin || value > kRandomSliderMax;
    slider->setValue(value);
    showCount(count.text);
    guard_ = false;
}

void RandomWindow::showCount(const std::string& text)
{
    countText_ = text;
    valueLabel->setText(QString::fromStdString(countText_));
}

void RandomWindow::placeWindow()
{
    PlaceBesideMainWindow(this, 4020);
}

void RandomWindow::countChanged(int value)
{
    showCount(intText(value));
    settings().setDia("cdRandomSetting", countText_);
    targetEditor().ClearAllResultMarks();
}

void RandomWindow::saveSettings()
{
    settings().setDia("cdRandomSetting", countText_);
}

} // namespace tintara
