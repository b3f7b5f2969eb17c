#include "core/main_window/frame_fit.h"

#include <gtest/gtest.h>

using namespace tintara;

// The setup-file dialog (480 x 400, centred over the Sort methods window at the top of the
// screen) and other framed windows open with the title bar and every border on the screen, at the
// three usual screen sizes, moving no more than that needs.
TEST(FrameFit, TheTitleBarOfAFramedWindowOpensOnTheScreen)
{
    const FrameMargins frame{1, 24, 1, 1};
    const struct {
        int width, height;
    } screens[] = {{1366, 768}, {1600, 1000}, {1920, 1080}};
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const WindowRect area{0, 0, s.width, s.height - 30}; // a panel below
        const struct {
            const char* what;
            WindowRect client;
            WindowRect expected;
        } cases[] = {
            {"dialog centred over a tool window at the top", {400, -60, 480, 400}, {400, 24, 480, 400}},
            {"client area at the top, title above", {20, 0, 480, 400}, {20, 24, 480, 400}},
            {"off the right and the bottom", {s.width - 100, s.height - 100, 480, 400},
             {s.width - 481, s.height - 30 - 401, 480, 400}},
            {"off the left", {-300, 200, 480, 400}, {1, 200, 480, 400}},
            {"on the screen: stays", {300, 200, 480, 400}, {300, 200, 480, 400}},
            {"taller than the screen: title bar first", {10, -5, 600, 4000}, {10, 24, 600, s.height - 30 - 25}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const WindowRect r = FitFramedWindow(c.client, frame, area);
            EXPECT_EQ(r.left, c.expected.left);
            EXPECT_EQ(r.top, c.expected.top);
            EXPECT_EQ(r.width, c.expected.width);
            EXPECT_EQ(r.height, c.expected.height);
            EXPECT_GE(r.top - frame.top, area.top);
            EXPECT_LE(r.top + r.height + frame.bottom, area.top + area.height);
        }
    }
}
