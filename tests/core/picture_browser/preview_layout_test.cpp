/*
 * Tests the preview geometry of the picture browser. PreviewRectangle's Width and Height read
 * smaller than the span between the corners that were set. PaneSplit divides a rectangle into two
 * panes. FitPreview and PreviewBox place a picture of a given size in the browser's preview box.
 * Corners are written out as numbers, so a change to any reading rule shows up.
 */
#include "core/picture_browser/preview_rectangle.h"
#include "core/picture_browser/pane_split.h"
#include "core/picture_browser/preview_layout.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {
PreviewRectangle rect(int l, int t, int r, int b)
{
    PreviewRectangle c;
    c.SetRect(l, t, r, b);
    return c;
}
void expectRect(const PreviewRectangle& c, int l, int t, int r, int b)
{
    EXPECT_EQ(c.Left, l);
    EXPECT_EQ(c.Top, t);
    EXPECT_EQ(c.Right, r);
    EXPECT_EQ(c.Bottom, b);
}
} // namespace

TEST(PreviewRectangle, ReadingIsSmallerThanSetting)
{
    PreviewRectangle c;
    // SetRectWH puts the top 100 below the given one and keeps a 300 x 400 span between the
    // corners, yet Width reads 300 - 30 = 270 and Height reads 400 - 100 = 300.
    c.SetRectWH(10, 20, 300, 400);
    expectRect(c, 10, 120, 310, 520);
    EXPECT_EQ(c.Width(), 270);
    EXPECT_EQ(c.Height(), 300);
    // SetWidth takes off the same 30: 100 - 30 = 70. MoveTo then keeps the read sizes as the span
    // from the new corner.
    c.SetWidth(100);
    EXPECT_EQ(c.Width(), 70);
    c.MoveTo(0, 0);
    expectRect(c, 0, 0, 70, 300);
    // The control comes out 80 right of Left and 300 above Top, and here, with a negative reading,
    // it has no size.
    const ControlRect control = rect(0, 0, 10, 50).SetControlRect();
    EXPECT_EQ(control.left, 80);
    EXPECT_EQ(control.top, -300);
    EXPECT_EQ(control.width, 0);
    EXPECT_EQ(control.height, 0);
}

TEST(PreviewRectangle, RepositionCorners)
{
    const PreviewRectangle outer = rect(0, 0, 1030, 1100); // reads 1000 x 1000
    PreviewRectangle c = rect(0, 0, 230, 300);             // reads 200 x 200
    // Corner 4 is bottom right: the 200 x 200 reading is set flush against outer's right of 1030
    // and bottom of 1100.
    c.Reposition(4, outer);
    expectRect(c, 1030 - 200, 1100 - 200, 1030, 1100);
    c.Reposition(1, outer); // every move shrinks by the reading rule
    expectRect(c, 0, 0, 170, 100);
}

TEST(PaneSplit, PanesOfBothKinds)
{
    PaneSplit vertical;
    double raised = 0;
    vertical.SplitRect = [&](double f) { raised = f; };
    // Init passes the fraction, here 0.5, to SplitRect. Kind 1 puts the panes side by side with an
    // 80 gap, from 2457 to 2537, and the second pane's bottom lies 700 above the outer one.
    vertical.Init(rect(0, 0, 4995, 4050), 0.5, 1);
    EXPECT_EQ(raised, 0.5);
    PreviewRectangle pane;
    vertical.GetRect(1, pane);
    expectRect(pane, 0, 0, 2457, 4050);
    vertical.GetRect(2, pane);
    expectRect(pane, 2537, 0, 4995, 3350);

    PaneSplit horizontal;
    // Kind 2 stacks the panes with the same 80 gap, from 2085 to 2165, and both keep the full
    // width.
    horizontal.Init(rect(0, 0, 2457, 4050), 0.5, 2);
    horizontal.GetRect(1, pane);
    expectRect(pane, 0, 0, 2457, 2085);
    horizontal.GetRect(2, pane);
    expectRect(pane, 0, 2165, 2457, 4050);
}

TEST(PreviewLayout, WorkedExample)
{
    const PreviewRectangle box = rect(0, 2000, 2400, 3700);
    const PreviewRectangle r = FitPreview(box, 1500, 1200);
    expectRect(r, 450, 2750, 1920, 3850);
    // The control is the rectangle's corner moved by (+80, -300), with its readings 1440 x 1000 as
    // the size.
    const ControlRect c = r.SetControlRect();
    EXPECT_EQ(c.left, 530);
    EXPECT_EQ(c.top, 2450);
    EXPECT_EQ(c.width, 1440);
    EXPECT_EQ(c.height, 1000);
}

// For 4875 x 3630: top int(1815 - 40) + 180 = 1955, and right int(2437.5 - 40) = 2397.
TEST(PreviewLayout, BoxOfTheBrowser)
{
    // Inner width and height SW x SH: left 0, top int(SH/2 - 40) + 180, right int(SW/2 - 40), bottom SH.
    expectRect(PreviewBox(4875, 3630), 0, 1955, 2397, 3630);
}

TEST(PreviewLayout, LargePicturesShrinkKeepingTheirShape)
{
    const PreviewRectangle box = rect(0, 2000, 2400, 3700); // reads 2370 x 1600
    for (const auto& [w, h] : {std::pair{9000, 3000}, std::pair{3000, 9000}, std::pair{6000, 6000}}) {
        const PreviewRectangle r = FitPreview(box, w, h);
        EXPECT_LE(r.Width(), box.Width()) << w << "x" << h;
        EXPECT_LE(r.Height(), box.Height()) << w << "x" << h;
        // Compares the picture's read shape with the fitted rectangle's corner span; 0.1 leaves
        // room for rounding to whole units.
        const double shape = double(h - 100) / (w - 30);
        EXPECT_NEAR(double(r.Height() + 100) / (r.Width() + 30), shape, 0.1) << w << "x" << h;
    }
}

TEST(PreviewLayout, DegeneratePictureIsNeitherMovedNorFitted)
{
    const PreviewRectangle box = rect(0, 2000, 2400, 3700);
    // A read width of 0 gives the picture's own 30 x 5000 as a SetRectWH at the origin would, top
    // 100, instead of a place in the box. Its control is 0 wide and 5000 - 100 high.
    const PreviewRectangle r = FitPreview(box, 30, 5000); // reads a width of 0
    expectRect(r, 0, 100, 30, 5100);
    const ControlRect c = r.SetControlRect();
    EXPECT_EQ(c.width, 0);
    EXPECT_EQ(c.height, 4900);
}
