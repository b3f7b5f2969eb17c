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

frmDiametr::frmDiametr(AnalysisSession& session, QWidget* parent)
    : ToolWindow("frmDiametr", "Diameter", parent), session_(session)
{
    frmRadius = new QGroupBox("Target size, [pix]", body());
    frmRadius->setObjectName("frmRadius");
    hsbDiameter = new QSlider(Qt::Horizontal, frmRadius);
    hsbDiameter->setObjectName("hsbDiameter");
    hsbDiameter->setRange(0, kMaxDiameter);
    hsbDiameter->setTickPosition(QSlider::TicksBelow);
    hsbDiameter->setTickInterval(5);
    auto* ticks = new QHBoxLayout;
    for (int t = 0; t <= kMaxDiameter; t += 5) {
        ticks->addWidget(new QLabel(QString::number(t), frmRadius));
        if (t < kMaxDiameter)
            ticks->addStretch(1);
    }
    auto* caption = new QLabel("Diameter", frmRadius);
    lblRadius = new QLabel(frmRadius);
    lblRadius->setObjectName("lblRadius");
    lblRadius->setFrameShape(QFrame::Box);
    lblRadius->setMinimumWidth(30);
    lblRadius->setAlignment(Qt::AlignCenter);
    Check1 = new QCheckBox("Visible", frmRadius);
    Check1->setObjectName("Check1");
    Check2 = new QCheckBox("Remember last size", frmRadius);
    Check2->setObjectName("Check2");
    Check2->setChecked(true);
    auto* grid = new QGridLayout(frmRadius);
    grid->addWidget(hsbDiameter, 0, 0);
    grid->addLayout(ticks, 1, 0);
    grid->addWidget(caption, 0, 1);
    grid->addWidget(lblRadius, 0, 2);
    grid->addWidget(Check1, 1, 1, 1, 2);
    grid->addWidget(Check2, 2, 0, 1, 3);
    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(frmRadius);
    makeDraggable(frmRadius);

    connect(hsbDiameter, &QSlider::valueChanged, this, &frmDiametr::sliderChanged);
    connect(Check1, &QCheckBox::clicked, this, &frmDiametr::visibleClicked);
    connect(Check2, &QCheckBox::clicked, this,
            [this] { settings().setDia("cdCheckSettingSave", Check2->isChecked() ? "1" : "0"); });
    // A sort method brings the diameter of its setup; the targets have it already.
    connect(&sessionSignals(), &SessionSignals::methodChosenSignal, this,
            [this](int, int diameter) { setDiameter(diameter, true); });

    if (leadingInteger(settings().dia("cdCheckSetting")) == 1) {
        Check1->setChecked(true);
        visibleClicked();
    }
    Check2->setChecked(leadingInteger(settings().dia("cdCheckSettingSave")) == 1);
    settings().setDia("cdCheckSettingSave", Check2->isChecked() ? "1" : "0");

    TargetEditor& editor = session_.editor();
    int diameter = editor.links().methodDiameter();
    if (diameter < 0)
        diameter = static_cast<int>(editor.table().templateDiameter());
    diameter = TemplateDiameter(diameter);
    setDiameter(diameter, true);
    lblRadius->setText(QString::number(diameter));
    editor.table().setTemplateDiameter(diameter);
}

void frmDiametr::placeWindow()
{
    PlaceBesideMainWindow(this, 0);
}

void frmDiametr::setDiameter(int value, bool guarded)
{
    sliderGuard_ = guarded;
    hsbDiameter->setValue(value);
    sliderGuard_ = false;
}

void frmDiametr::sliderChanged(int value)
{
    settings().setDia("cdDiameterSetting", intText(value));
    if (sliderGuard_)
        return;
    TargetEditor& editor = session_.editor();
    editor.LblRadiusValidate(value);
    editor.links().rebuildMap();
    lblRadius->setText(QString::number(value));
}

void frmDiametr::visibleClicked()
{
    if (checkGuard_)
        return;
    const int value = Check1->isChecked() ? 1 : 0;
    if (session_.state().TargetSlots != 0) {
        session_.editor().SetTargetMarkColours(value);
        settings().setDia("cdCheckSetting", intText(value));
        return;
    }
    checkGuard_ = true;
    Check1->setChecked(false);
    checkGuard_ = false;
    ShowNotice("Do not successful, place insert at least one target!", kMsgExclamation, 4000);
}

void frmDiametr::saveSettings()
{
    settings().setDia("cdDiameterSetting", intText(hsbDiameter->value()));
    settings().setDia("cdCheckSettingSave", Check2->isChecked() ? "1" : "0");
}

} // namespace tintara
