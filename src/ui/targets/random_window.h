#pragma once
// How many targets the random pattern places.
#include "ui/base/tool_window.h"

#include <string>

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
    void showCount(const std::string& text);
    bool guard_ = false;
    // The count as the setting keeps it (a stored text outside the slider's range stays as it is).
    std::string countText_;
};

} // namespace tintara
