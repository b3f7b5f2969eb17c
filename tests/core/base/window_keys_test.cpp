#include "core/base/window_keys.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(WindowKeys, CaptionsOfKnownAndUnknownKeys)
{
    EXPECT_EQ(WindowCaption("objLumiview"), "Tintara");
    EXPECT_EQ(WindowCaption("frmWhiteBalance"), "Tintara, WB");
    EXPECT_EQ(WindowCaption("frmFileDir"), "Tintara, open file picture ...");
    EXPECT_EQ(WindowCaption("frmDlgSave3"), "Tintara, open setup white balance");
    EXPECT_EQ(WindowCaption("frmAbout"), "");
    EXPECT_EQ(WindowCaption("objlumiview"), ""); // keys are exact
    EXPECT_EQ(WindowCaption(""), "");
}

TEST(WindowKeys, ToolWindowsFollowTheCaptionInFront)
{
    struct Case { const char* caption; int command; };
    for (const Case c : {Case{"", -1}, Case{"Tintara", kSwShow}, Case{"TINTARA, Zoom", kSwShow},
                         Case{"tintarax", kSwShow}, Case{"Tint", kSwHide}, Case{"Text editor", kSwHide},
                         Case{" Tintara", kSwHide}})
        EXPECT_EQ(ToolWindowsCommandFor(c.caption), c.command) << c.caption;
}
