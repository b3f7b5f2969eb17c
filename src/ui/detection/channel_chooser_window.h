#pragma once
// The channel chooser of the detection window: none, red, green or blue; OK shows the detection
// window's picture unadjusted with that channel in all three channels. Stays open until closed.
#include "ui/base/tool_window.h"

#include <QPointer>
#include <array>

class QLabel;
class QRadioButton;
class QToolButton;

namespace tintara {

class DetectionWindow;

class ChannelChooserWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit ChannelChooserWindow(DetectionWindow* myForm, QWidget* parent = nullptr);

    QPointer<DetectionWindow> detectionWindow;
    int chosenChannel = 0;

    void selectOption(int i);
    void onOk();
    void onExit();

    std::array<QRadioButton*, 4> channelOptions{};
    std::array<QLabel*, 4> channelLabels{};
    QToolButton* okButton = nullptr;
    QToolButton* exitButton = nullptr;

protected:
    void placeWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool selecting_ = false;
};

} // namespace tintara
