#include "core/base/notices.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(ReportError, TextHasFourLabelledLines)
{
    EXPECT_EQ(errorReportText("modGLB", "Main", -5, ""),
              "Module Name:     \tmodGLB\rProcedure Name:  \tMain\rError Number:    \t-5\rError Message:   \t");
    EXPECT_EQ(errorReportText("frmColor", "cmdSave_Click", 53, "File not found"),
              "Module Name:     \tfrmColor\rProcedure Name:  \tcmdSave_Click\rError Number:    \t53\r"
              "Error Message:   \tFile not found");
}

TEST(MsgBoxPos, StandardPositionOnA1024By768Screen)
{
    int left = 0, top = 0;
    standardMessagePosition(ScreenMetrics{1024, 768, 15, 15}, left, top);
    EXPECT_EQ(left, 365);
    EXPECT_EQ(top, 248);
    standardMessagePosition(ScreenMetrics{1024, 768, 15, 15}, left, top, 300);
    EXPECT_EQ(left, 195);
}

TEST(MsgBoxPos, ClampRectToScreen)
{
    const ScreenMetrics screen{800, 600, 15, 15};
    const struct { int l, t, r, b; int el, et, er, eb; } cases[] = {
        {-10, 20, 90, 120, 0, 20, 100, 120},      // off the left: moved right, width kept
        {10, -30, 110, 70, 10, 0, 110, 100},      // off the top
        {750, 10, 850, 110, 700, 10, 800, 110},   // past the right edge: flush right
        {10, 550, 110, 650, 10, 500, 110, 600},   // past the bottom edge: flush bottom
        {-50, -50, 1000, 900, -250, -350, 800, 600}, // larger than the screen: flush right and bottom
        {100, 100, 200, 200, 100, 100, 200, 200}, // on the screen: unchanged
    };
    for (const auto& c : cases) {
        int l = c.l, t = c.t, r = c.r, b = c.b;
        ClampRectToScreen(l, t, r, b, screen);
        EXPECT_EQ(l, c.el);
        EXPECT_EQ(t, c.et);
        EXPECT_EQ(r, c.er);
        EXPECT_EQ(b, c.eb);
    }
}

TEST(MsgBoxPos, EmptyTitleTakesTheApplicationTitle)
{
    std::string title;
    StderrNoticeService service;
    MsgBoxPos(service, "x", kMsgInformation, title, 0, 0, 0);
    EXPECT_EQ(title, "Tintara");
}
