#include "ui/targets/diameter_window.h"
#include "core/analysis/analysis_session.h"
#include "io/program/program_services.h"

#include "core/targets/target_editor.h"
#include "core/targets/target_size.h"
#include "ui/targets/small_tool_place.h"
#include "ui/base/session_signals.h"
#include "core/base/numbers.h"
#include "core/base/settings_store.h"
#include "core/base/notices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace tintara {

DiameterWindow::DiameterWindow(AnalysisSession& session, QWidget* parent)
    : ToolWindow("frmDiametr", "Diameter", parent), session_(session)
{
    controlsFrame = new QGroupBox("Target size, [pix]", body());
    controlsFrame->setObjectName("frmRadius");
    slider = new QSlider(Qt::Horizontal, controlsFrame);
    slider->setObjectName("hsbDiameter");
    slider->setRange(0, kMaxDiameter);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(5);
    auto* ticks = new QHBoxLayout;
    for (int t = 0; t <= kMaxDiameter; t += 5) {
        ticks->addWidget(new QLabel(QString::number(t), controlsFrame));
        if (t < kMaxDiameter)
            ticks->addStretch(1);
    }
    auto* caption = new QLabel("Diameter", controlsFrame);
    valueLabel = new QLabel(controlsFrame);
    valueLabel->setObjectName("lblRadius");
    valueLabel->setFrameShape(QFrame::Box);
    valueLabel->setMinimumWidth(30);
    valueLabel->setAlignment(Qt::AlignCenter);
    visibleBox = new QCheckBox("Visible", controlsFrame);
    visibleBox->setObjectName("Check1");
    rememberBox = new QCheckBox("Remember last size", controlsFrame);
    rememberBox->setObjectName("Check2");
    rememberBox->setChecked(true);
    auto* grid = new QGridLayout(controlsFrame);
    grid->addWidget(slider, 0, 0);
    grid->addLayout(ticks, 1, 0);
    grid->addWidget(caption, 0, 1);
    grid->addWidget(valueLabel, 0, 2);
    grid->addWidget(visibleBox, 1, 1, 1, 2);
    grid->addWidget(rememberBox, 2, 0, 1, 3);
    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(controlsFrame);
    makeDraggable(controlsFrame);

    connect(slider, &QSlider::valueChanged, this, &DiameterWindow::sliderChanged);
    connect(visibleBox, &QCheckBox::clicked, this, &DiameterWindow::visibleClicked);
    connect(rememberBox, &QCheckBox::clicked, this,
            [this] { settings().setDia("cdCheckSettingSave", rememberBox->isChecked() ? "1" : "0"); });
    // A sort method brings the diameter of its setup; the targets have it already.
    connect(&sessionSignals(), &SessionSignals::methodChosenSignal, this,
            [this](int, int diameter) { setDiameter(diameter, true); });

    if (leadingInteger(settings().dia("cdCheckSetting")) == 1) {
        visibleBox->setChecked(true);
        visibleClicked();
    }
    rememberBox->setChecked(leadingInteger(settings().dia("cdCheckSettingSave")) == 1);
    settings().setDia("cdCheckSettingSave", rememberBox->isChecked() ? "1" : "0");

    TargetEditor& editor = session_.editor();
    int diameter = session_.newTargetDiameter();
    if (diameter < 0)
        diameter = static_cast<int>(editor.table().templateDiameter());
    diameter = TemplateDiameter(diameter);
    setDiameter(diameter, true);
    valueLabel->setText(QString::number(diameter));
    editor.table().setTemplateDiameter(diameter);
}

void DiameterWindow::placeWindow()
{
    PlaceBesideMainWindow(this, 0);
}

void DiameterWindow::setDiameter(int value, bool guarded)
{
    sliderGuard_ = guarded;
    slider->setValue(value);
    sliderGuard_ = false;
}

void DiameterWindow::sliderChanged(int value)
{
    settings().setDia("cdDiameterSetting", intText(value));
    if (sliderGuard_)
        return;
    TargetEditor& editor = session_.editor();
    editor.ChangeDiameter(value);
    session_.rebuildColourModel();
    valueLabel->setText(QString::number(value));
}

void DiameterWindow::visibleClicked()
{
    if (checkGuard_)
        return;
    const int value = visibleBox->isChecked() ? 1 : 0;
    if (session_.state().TargetSlots != 0) {
        session_.editor().SetTargetMarkColours(value);
        settings().setDia("cdCheckSetting", intText(value));
        return;
    }
    checkGuard_ = true;
    visibleBox->setChecked(false);
    checkGuard_ = false;
    ShowNotice("Do not successful, place insert at least one target!", kMsgExclamation, 4000);
}

void DiameterWindow::saveSettings()
{
    settings().setDia("cdDiameterSetting", intText(slider->value()));
    settings().setDia("cdCheckSettingSave", rememberBox->isChecked() ? "1" : "0");
}

} // namespace tintara
