#pragma once
// The detection window as the detection and the image operations see it: events, progress,
// the main window's caption, the pointer, the command states, the markers and the dots.
#include "core/detection/detection_host.h"
#include "ui/detection/detection_window.h"

namespace tintara {

class DetectionWindow::Host : public DetectionHost {
public:
    explicit Host(DetectionWindow& window) : window_(window) {}

    void processEvents() override;
    void setMainCaption(const std::string& caption) override { window_.setMainCaption(caption); }
    bool mainWindowMinimised() const override;
    void setBusyPointer(bool busy) override;
    void refreshPicture() override;
    void enableStopButton() override;
    void enableCommandsAfterClear() override { window_.setCommandEnabling(DetectionMoment::AfterClear); }
    void enableCommandsAfterDetection() override { window_.detectionEnded(); }
    void drawDot(int x, int y, ColorValue colour) override;
    void placeMarker(int number, int x, int y) override;
    void removeMarkers() override;
    void showNotice(const std::string& prompt) override;
    void setProgressValue(double value) override;
    void setProgressText(const std::string& text) override;

private:
    DetectionWindow& window_;
};

} // namespace tintara
