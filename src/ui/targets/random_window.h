#pragma once
// How many targets the random pattern places.
#include "ui/base/tool_window.h"

class QGroupBox;
class QLabel;
class QSlider;

namespace tintara {

class RandomWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit RandomWindow(QWidget* parent = nullptr);

    QGroupBox* controlsFrame = nullptr;
    QSlider* slider = nullptr;
    QLabel* valueLabel = nullptr;

protected:
    void placeWindow() override;
    void saveSettings() override;

private:
    void countChanged(int value);
    bool guard_ = false;
};

} // namespace tintara
