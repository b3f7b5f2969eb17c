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

frmRandom::frmRandom(QWidget* parent) : ToolWindow("frmRandom", "Random", parent)
{
    frmRadius = new QGroupBox("Random targets, [count]", body());
    frmRadius->setObjectName("frmRadius");
    hsbDiameter = new QSlider(Qt::Horizontal, frmRadius);
    hsbDiameter->setObjectName("hsbDiameter");
    hsbDiameter->setRange(kRandomSliderMin, kRandomSliderMax);
    // Small tick captions keep the window clear of the zoom window that opens beside it.
    auto* ticks = new QHBoxLayout;
    ticks->setSpacing(2);
    QFont small = font();
    if (small.pointSizeF() > 7.0)
        small.setPointSizeF(7.0);
    for (const char* t : {"100", "121", "145", "169", "198", "225"}) {
        auto* l = new QLabel(t, frmRadius);
        l->setStyleSheet("color: red;");
        l->setFont(small);
        ticks->addWidget(l);
        ticks->addStretch(1);
    }
    auto* caption = new QLabel("Max count", frmRadius);
    lblRadius = new QLabel(frmRadius);
    lblRadius->setObjectName("lblRadius");
    lblRadius->setFrameShape(QFrame::Box);
    lblRadius->setMinimumWidth(36);
    lblRadius->setAlignment(Qt::AlignCenter);
    auto* grid = new QGridLayout(frmRadius);
    grid->addWidget(hsbDiameter, 0, 0);
    grid->addLayout(ticks, 1, 0);
    grid->addWidget(caption, 0, 1);
    grid->addWidget(lblRadius, 0, 2);
    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(frmRadius);
    makeDraggable(frmRadius);

    connect(hsbDiameter, &QSlider::valueChanged, this, [this](int v) {
        if (!guard_)
            countChanged(v);
    });

    const RandomWindowCount count = RandomCountAtLoad(settings().dia("cdRandomSetting"));
    if (count.writeBack)
        settings().setDia("cdRandomSetting", count.text);
    if (leadingNumber(lblRadius->text().toStdString()) <= 0)
        lblRadius->setText("10");
    const int value = static_cast<int>(leadingInteger(count.text));
    // A stored count outside the slider's range stays as stored; the slider shows its nearest end.
    guard_ = value < kRandomSliderMin || value > kRandomSliderMax;
    hsbDiameter->setValue(value);
    lblRadius->setText(QString::fromStdString(count.text));
    guard_ = true;
    hsbDiameter->setValue(static_cast<int>(leadingInteger(lblRadius->text().toStdString())));
    guard_ = false;
}

void frmRandom::placeWindow()
{
    PlaceBesideMainWindow(this, 4020);
}

void frmRandom::countChanged(int value)
{
    settings().setDia("cdRandomSetting", intText(value));
    lblRadius->setText(QString::number(value));
    targetEditor().DelShapeRGBAll();
}

void frmRandom::saveSettings()
{
    settings().setDia("cdRandomSetting", lblRadius->text().toStdString());
}

} // namespace tintara
