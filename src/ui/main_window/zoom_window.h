#pragma once
// The zoom of the displayed picture: a list of the eight zoom percentages and a button for one
// level smaller and one larger.
#include "ui/base/tool_window.h"

class QComboBox;
class QGroupBox;
class QToolButton;

namespace tintara {

class AnalysisSession;

class ZoomWindow : public ToolWindow {
    Q_OBJECT
public:
    // The window shows and sets the zoom the session's picture is shown at.
    explicit ZoomWindow(AnalysisSession& session, QWidget* parent = nullptr);

    QGroupBox* controlsFrame = nullptr;
    QComboBox* zoomList = nullptr;
    QToolButton* zoomOutButton = nullptr;
    QToolButton* zoomInButton = nullptr;

    // The zoom choice as a click of the list runs it.
    void onZoomChosen();
    void onZoomOut();
    void onZoomIn();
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
