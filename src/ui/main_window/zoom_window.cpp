#include "ui/main_window/zoom_window.h"
#include "core/analysis/analysis_session.h"
#include "ui/base/session_signals.h"
#include "io/program/program_services.h"

#include "ui/colour/sort_methods_window.h"
#include "core/main_window/zoom.h"
#include "ui/targets/small_tool_place.h"
#include "core/program/app_state.h"
#include "core/base/settings_store.h"
#include "core/base/notices.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>

namespace tintara {

ZoomWindow::ZoomWindow(AnalysisSession& session, QWidget* parent)
    : ToolWindow("frmZoom", "Zoom", parent), session_(session)
{
    controlsFrame = new QGroupBox("Picture size, [%]", body());
    controlsFrame->setObjectName("frmRadius");
    zoomList = new QComboBox(controlsFrame);
    zoomList->setObjectName("cboScale");
    QFont arial("Arial");
    arial.setPointSizeF(8.25);
    zoomList->setFont(arial);
    zoomOutButton = new QToolButton(controlsFrame);
    zoomOutButton->setObjectName("cmdZoomOut");
    zoomOutButton->setText("-");
    zoomOutButton->setToolTip("Zoom out");
    zoomInButton = new QToolButton(controlsFrame);
    zoomInButton->setObjectName("cmdZoomIn");
    zoomInButton->setText("+");
    zoomInButton->setToolTip("Zoom in");
    auto* row = new QHBoxLayout(controlsFrame);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(zoomList, 1);
    row->addWidget(zoomOutButton);
    row->addWidget(zoomInButton);
    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(controlsFrame);
    makeDraggable(controlsFrame);

    if (settings().dia("cdZoomSetting").empty())
        settings().setDia("cdZoomSetting", "4");
    for (int level : ZoomLevelOrder())
        zoomList->addItem(QString::fromStdString(ZoomText(level)));
    zoomList->setToolTip("Picture size in percent; Fit shows the whole picture in the window. "
                         "Targets keep their places on the picture at every size.");
    zoomList->setCurrentText(QString::fromStdString(ZoomText(session_.state().ZoomLevel)));
    session_.setZoomLevel(ZoomIndexOf(zoomList->currentText().toStdString()));
    enableButtons();

    connect(zoomList, &QComboBox::activated, this, &ZoomWindow::onZoomChosen);
    connect(zoomOutButton, &QToolButton::clicked, this, &ZoomWindow::onZoomOut);
    connect(zoomInButton, &QToolButton::clicked, this, &ZoomWindow::onZoomIn);
}

void ZoomWindow::placeWindow() { PlaceBesideMainWindow(this, 8310); }

void ZoomWindow::saveSettings() { settings().setDia("cdZoomSetting", intText(session_.state().ZoomLevel)); }

void ZoomWindow::enableButtons()
{
    const int level = session_.state().ZoomLevel;
    zoomInButton->setEnabled(ZoomLevelStep(level, true, session_.shownZoomPercent()) >= 0);
    zoomOutButton->setEnabled(ZoomLevelStep(level, false, session_.shownZoomPercent()) >= 0);
}

void ZoomWindow::follow(const QString& zoomText)
{
    zoomList->setCurrentText(zoomText);
    enableButtons();
}

void ZoomWindow::onZoomChosen()
{
    const AppState& state = session_.state();
    if (state.LiveTargets > 0 && notices().askYesNo("Do you want clear all targets on picture?", "Information"))
        session_.clearTargets();
    const std::string text = zoomList->currentText().toStdString();
    const int level = ZoomIndexOf(text);
    session_.setZoomLevel(level);
    settings().setDia("cdZoomSetting", intText(level));
    // The picture window shows the picture at the zoom it hears of.
    session_.chooseZoomLevel(level);
    sessionSignals().chooseZoom(QString::fromStdString(text));
    // The steps from Fit depend on what it came to.
    enableButtons();
}

void ZoomWindow::onZoomOut()
{
    // From Fit, smaller than the picture is shown now, whatever the screen made of Fit.
    const int level = ZoomLevelStep(session_.state().ZoomLevel, false, session_.shownZoomPercent());
    if (level < 0)
        return;
    zoomList->setCurrentText(QString::fromStdString(ZoomText(level)));
    onZoomChosen();
}

void ZoomWindow::onZoomIn()
{
    const int level = ZoomLevelStep(session_.state().ZoomLevel, true, session_.shownZoomPercent());
    if (level < 0)
        return;
    zoomList->setCurrentText(QString::fromStdString(ZoomText(level)));
    onZoomChosen();
}

} // namespace tintara
