/*
 * Checks the drag-out selection rectangle. A press away from a finished rectangle starts a new
 * one-pixel rectangle at the truncated point, and drags then move whichever edges lie nearer the
 * pointer. A press strictly inside a finished rectangle moves it instead: box() follows the drag
 * while rect() keeps the old place until release.
 */
#include "core/targets/selection_rect.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(Selection, DrawingMovesTheNearerEdges)
{
    SelectionRect s;
    s.press(10.7, 20.2);
    EXPECT_TRUE(s.drawing());
    EXPECT_EQ(s.rect(), (PixelRect{10, 20, 1, 1}));
    s.drag(40.9, 50.5);
    // Coordinates are truncated: 40.9 - 10 gives a width of 30, and 50.5 - 20 gives a height of
    // 30.
    EXPECT_EQ(s.rect(), (PixelRect{10, 20, 30, 30}));
    s.drag(5, 45); // nearer the left edge now, and nearer the bottom
    // x = 5 is nearer the left edge (10) than the right (40), so left moves to 5 and the width
    // becomes 35. y = 45 is nearer the bottom (50) than the top (20), so the height becomes 25.
    EXPECT_EQ(s.rect(), (PixelRect{5, 20, 35, 25}));
    s.release();
    EXPECT_FALSE(s.drawing());
    EXPECT_EQ(s.right, 40);
    EXPECT_EQ(s.bottom, 45);
    // The buffer source is the rectangle inset one pixel on each side: 5 + 1, 20 + 1, 35 - 2, 25 -
    // 2.
    EXPECT_EQ(s.bufferSource(), (PixelRect{6, 21, 33, 23}));
}

TEST(Selection, PressStrictlyInsideMovesIt)
{
    SelectionRect s;
    s.press(10, 10);
    s.drag(30, 30);
    s.release();
    s.press(10, 15); // on the left edge: a new rectangle
    EXPECT_TRUE(s.drawing());
    s.release();

    s.reset();
    s.press(10, 10);
    s.drag(30, 30);
    s.release();
    s.press(15, 15);
    EXPECT_TRUE(s.moving());
    s.drag(25, 20);
    // The drag of (+10, +5) from the press shifts the box from (10, 10) to (20, 15).
    EXPECT_EQ(s.box(), (PixelRect{20, 15, 20, 20}));
    EXPECT_EQ(s.rect(), (PixelRect{10, 10, 20, 20}));
    s.release();
    EXPECT_FALSE(s.moving());
    EXPECT_EQ(s.rect(), (PixelRect{20, 15, 20, 20}));
    EXPECT_EQ(s.right, 40);
    EXPECT_EQ(s.bottom, 35);
}
