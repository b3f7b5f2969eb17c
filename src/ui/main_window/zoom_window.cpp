#include "ui/main_window/zoom_window.h"
#include "core/analysis/analysis_session.h"
#include "ui/base/session_signals.h"
#include "io/program/program_services.h"

#include "ui/colour/colour_windows.h"
#include "ui/colour/sort_methods_window.h"
#include "core/main_window/zoom.h"
#include "ui/main_window/main_window.h"
#include "ui/targets/small_tool_place.h"
#include "core/program/app_state.h"
#include "core/base/settings_store.h"
#include "ui/base/window_registry.h"
#include "core/base/notices.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>

namespace tintara {

frmZoom::frmZoom(AnalysisSession& session, QWidget* parent)
    : ToolWindow("frmZoom", "Zoom", parent), session_(session)
{
    frmRadius = new QGroupBox("Picture size, [%]", body());
    frmRadius->setObjectName("frmRadius");
    cboScale = new QComboBox(frmRadius);
    cboScale->setObjectName("cboScale");
    QFont arial("Arial");
    arial.setPointSizeF(8.25);
    cboScale->setFont(arial);
    cmdZoomOut = new QToolButton(frmRadius);
    cmdZoomOut->setObjectName("cmdZoomOut");
    cmdZoomOut->setText("-");
    cmdZoomOut->setToolTip("Zoom out");
    cmdZoomIn = new QToolButton(frmRadius);
    cmdZoomIn->setObjectName("cmdZoomIn");
    cmdZoomIn->setText("+");
    cmdZoomIn->setToolTip("Zoom in");
    auto* row = new QHBoxLayout(frmRadius);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(cboScale, 1);
    row->addWidget(cmdZoomOut);
    row->addWidget(cmdZoomIn);
    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(frmRadius);
    makeDraggable(frmRadius);

    if (settings().dia("cdZoomSetting").empty())
        settings().setDia("cdZoomSetting", "4");
    for (int level : ZoomLevelOrder())
        cboScale->addItem(QString::fromStdString(ZoomText(level)));
    cboScale->setToolTip("Picture size in percent; Fit shows the whole picture in the window. "
                         "Targets keep their places on the picture at every size.");
    cboScale->setCurrentText(QString::fromStdString(ZoomText(session_.state().ZoomLevel)));
    session_.setZoomLevel(ZoomIndexOf(cboScale->currentText().toStdString()));
    enableButtons();

    connect(cboScale, &QComboBox::activated, this, &frmZoom::cboScale_Click);
    connect(cmdZoomOut, &QToolButton::clicked, this, &frmZoom::cmdZoomOut_Click);
    connect(cmdZoomIn, &QToolButton::clicked, this, &frmZoom::cmdZoomIn_Click);
}

void frmZoom::placeWindow() { PlaceBesideMainWindow(this, 8310); }

void frmZoom::saveSettings() { settings().setDia("cdZoomSetting", intText(session_.state().ZoomLevel)); }

void frmZoom::enableButtons()
{
    const int level = session_.state().ZoomLevel;
    cmdZoomIn->setEnabled(ZoomLevelIn(level) >= 0);
    cmdZoomOut->setEnabled(ZoomLevelOut(level) >= 0);
}

void frmZoom::follow(const QString& zoomText)
{
    cboScale->setCurrentText(zoomText);
    enableButtons();
}

void frmZoom::cboScale_Click()
{
    auto* main = qobject_cast<frmLumiview*>(FindWindowByKey("objLumiview"));
    const AppState& state = session_.state();
    if (state.LiveTargets > 0 && notices().askYesNo("Do you want clear all targets on picture?", "Information") &&
        main)
        main->clearAllTargets();
    const std::string text = cboScale->currentText().toStdString();
    session_.setZoomLevel(ZoomIndexOf(text));
    enableButtons();
    settings().setDia("cdZoomSetting", intText(state.ZoomLevel));
    if (main)
        main->zoomToLevel(state.ZoomLevel, true);
    sessionSignals().chooseZoom(QString::fromStdString(text));
}

void frmZoom::cmdZoomOut_Click()
{
    const int level = ZoomLevelOut(session_.state().ZoomLevel);
    if (level < 0)
        return;
    cboScale->setCurrentText(QString::fromStdString(ZoomText(level)));
    cboScale_Click();
}

void frmZoom::cmdZoomIn_Click()
{
    const int level = ZoomLevelIn(session_.state().ZoomLevel);
    if (level < 0)
        return;
    cboScale->setCurrentText(QString::fromStdString(ZoomText(level)));
    cboScale_Click();
}

} // namespace tintara
