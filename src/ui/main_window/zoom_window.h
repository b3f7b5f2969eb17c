#pragma once
// The zoom of the displayed picture: a list of the eight zoom percentages and a button for one
// level smaller and one larger.
#include "ui/base/tool_window.h"

class QComboBox;
class QGroupBox;
class QToolButton;

namespace tintara {

class AnalysisSession;

class frmZoom : public ToolWindow {
    Q_OBJECT
public:
    // The window shows and sets the zoom the session's picture is shown at.
    explicit frmZoom(AnalysisSession& session, QWidget* parent = nullptr);

    QGroupBox* frmRadius = nullptr;
    QComboBox* cboScale = nullptr;
    QToolButton* cmdZoomOut = nullptr;
    QToolButton* cmdZoomIn = nullptr;

    // The zoom choice as a click of the list runs it.
    void cboScale_Click();
    void cmdZoomOut_Click();
    void cmdZoomIn_Click();
    // The list and the buttons show a zoom text without choosing it.
    void follow(const QString& zoomText);

protected:
    void placeWindow() override;
    void saveSettings() override;

private:
    void enableButtons();

    AnalysisSession& session_;
};

} // namespace tintara
