#pragma once
// A recording detection host and picture painting for the detection tests.
#include "core/picture/pixel_buffer.h"
#include "core/detection/detection_host.h"
#include "support/plain_number.h"

#include <functional>
#include <string>
#include <vector>

namespace tintara::testing {

// Objects are this colour, the background that one; the range between the etalons holds the
// first and not the second (blue decides first in the packed value).
inline constexpr ColorValue kObject = rgbColor(40, 30, 150);
inline constexpr ColorValue kBackground = rgbColor(230, 220, 200);
inline constexpr ColorValue kRangeLow = rgbColor(0, 0, 100);
inline constexpr ColorValue kRangeHigh = rgbColor(255, 255, 180);

struct LoggingHost : DetectionHost {
    std::vector<std::string> log;
    std::vector<std::string> notices;
    void showNotice(const std::string& prompt) override { notices.push_back(prompt); }
    bool minimised = false;
    int events = 0;
    std::function<void()> onEvents;
    void processEvents() override
    {
        ++events;
        if (onEvents)
            onEvents();
    }
    void setMainCaption(const std::string& c) override { log.push_back("caption " + c); }
    bool mainWindowMinimised() const override { return minimised; }
    void setBusyPointer(bool b) override { log.push_back(b ? "busy" : "normal"); }
    void refreshPicture() override { log.push_back("refresh"); }
    void enableStopButton() override { log.push_back("stop button"); }
    void enableCommandsAfterClear() override { log.push_back("commands after clear"); }
    void enableCommandsAfterDetection() override { log.push_back("commands after detection"); }
    void drawDot(int x, int y, ColorValue c) override
    {
        log.push_back("dot " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(c));
    }
    void placeMarker(int n, int x, int y) override
    {
        log.push_back("marker " + std::to_string(n) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void removeMarkers() override { log.push_back("remove markers"); }
    void setProgressValue(double v) override { log.push_back("value " + tintara::testing::plainNumber(v)); }
    void setProgressText(const std::string& t) override { log.push_back("text " + t); }
    void waitSeconds(int s) override { log.push_back("wait " + std::to_string(s)); }
    bool logged(const std::string& line) const
    {
        for (const auto& l : log)
            if (l == line)
                return true;
        return false;
    }
};

inline PixelBuffer backgroundPicture(int w, int h)
{
    PixelBuffer dib;
    dib.Create(w, h);
    dib.fillRect(0, 0, w, h, kBackground);
    return dib;
}

inline void paintDisc(PixelBuffer& dib, int cx, int cy, int r, ColorValue c = kObject)
{
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                dib.SetPixel(x, y, c);
}

} // namespace tintara::testing
