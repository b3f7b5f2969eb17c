#pragma once
// How many targets the random pattern places.
#include "ui/base/tool_window.h"

class QGroupBox;
class QLabel;
class QSlider;

namespace tintara {

class frmRandom : public ToolWindow {
    Q_OBJECT
public:
    explicit frmRandom(QWidget* parent = nullptr);

    QGroupBox* frmRadius = nullptr;
    QSlider* hsbDiameter = nullptr;
    QLabel* lblRadius = nullptr;

protected:
    void placeWindow() override;
    void saveSettings() override;

private:
    void countChanged(int value);
    bool guard_ = false;
};

} // namespace tintara
