#include "core/main_window/window_placement.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tintara;

TEST(WindowPlacement, StoredRectanglesAreFittedIntoTheScreen)
{
    const WindowRect area{0, 24, 1920, 1056}; // below a panel
    const struct {
        WindowRect stored;
        WindowRect fitted;
    } cases[] = {
        {{100, 200, 800, 600}, {100, 200, 800, 600}},           // fits: kept
        {{0, 0, 32767, 32767}, {0, 24, 1920, 1056}},            // too large: the whole area
        {{5000, 4000, 800, 600}, {1120, 480, 800, 600}},        // off the right and bottom
        {{-300, -50, 800, 600}, {0, 24, 800, 600}},             // off the left and top
        {{1500, 900, 800, 600}, {1120, 480, 800, 600}},         // partly off: moved in
        {{10, 30, 20, 5}, {10, 30, 100, 100}},                  // the smallest window
        {{1000000, -1000000, 1000000, 1000000}, {0, 24, 1920, 1056}},
    };
    for (const auto& c : cases) {
        const WindowRect r = FitWindowToArea(c.stored, area);
        EXPECT_EQ(r.left, c.fitted.left) << c.stored.left << "," << c.stored.top;
        EXPECT_EQ(r.top, c.fitted.top) << c.stored.left << "," << c.stored.top;
        EXPECT_EQ(r.width, c.fitted.width) << c.stored.width;
        EXPECT_EQ(r.height, c.fitted.height) << c.stored.height;
    }
    // A screen smaller than the smallest window still takes it whole.
    const WindowRect tiny = FitWindowToArea({50, 50, 10, 10}, {0, 0, 80, 60});
    EXPECT_EQ(tiny.width, 80);
    EXPECT_EQ(tiny.height, 60);
    EXPECT_EQ(tiny.left, 0);
    EXPECT_EQ(tiny.top, 0);
}

TEST(WindowPlacement, StoredTwipsGiveBoundedPixels)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double twips;
        int pixels;
    } cases[] = {{9000, 600}, {9014, 600}, {-29, -1}, {999999999, 1000000}, {-1e300, -1000000},
                 {1e30, 1000000}, {inf, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(StoredTwipsToPixels(c.twips, 15), c.pixels) << c.twips;
    EXPECT_EQ(StoredTwipsToPixels(9000, 0), 0);
}
