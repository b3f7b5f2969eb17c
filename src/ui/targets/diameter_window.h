#pragma once
// The target size and how targets are drawn.
#include "ui/base/tool_window.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;

namespace tintara {

class AnalysisSession;

class DiameterWindow : public ToolWindow {
    Q_OBJECT
public:
    // The window sets the diameter of the session's targets.
    explicit DiameterWindow(AnalysisSession& session, QWidget* parent = nullptr);

    QGroupBox* controlsFrame = nullptr;
    QSlider* slider = nullptr;
    QLabel* valueLabel = nullptr;
    QCheckBox* visibleBox = nullptr;
    QCheckBox* rememberBox = nullptr;

    // Sets the slider as the program does (the change runs unless guarded).
    void setDiameter(int value, bool guarded);

protected:
    void placeWindow() override;
    void saveSettings() override;

private:
    AnalysisSession& session_;
    void sliderChanged(int value);
    void visibleClicked();
    bool sliderGuard_ = false;
    bool checkGuard_ = false;
};

} // namespace tintara
