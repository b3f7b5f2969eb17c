#pragma once
// What object detection needs from the window that runs it: letting pending events run (the
// window's stop button and Esc key set the flags through the detector), progress, the main
// window's caption, the pointer, the markers, the debugging drawings and its notices.
#include "core/picture/progress.h"
#include "core/base/numbers.h"

#include <string>

namespace tintara {

class DetectionHost : public ProgressSink {
public:
    // Lets pending user-interface events run.
    virtual void processEvents() {}
    virtual void setMainCaption(const std::string&) {}
    virtual bool mainWindowMinimised() const { return false; }
    virtual void setBusyPointer(bool) {}
    virtual void refreshPicture() {}
    virtual void enableStopButton() {}
    // The command states after a clear and after a detection.
    virtual void enableCommandsAfterClear() {}
    virtual void enableCommandsAfterDetection() {}
    // A one-pixel debugging dot at a picture position.
    virtual void drawDot(int, int, ColorValue) {}
    // Marker number `number`, centred on (x, y).
    virtual void placeMarker(int, int, int) {}
    virtual void removeMarkers() {}
    // The standard positioned notice (empty title, 4 s).
    virtual void showNotice(const std::string&) {}

    void setProgressValue(double) override {}
    void setProgressText(const std::string&) override {}
};

} // namespace tintara
