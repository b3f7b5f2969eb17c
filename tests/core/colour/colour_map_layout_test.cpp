/*
 * Tests the colour map grid geometry. Squares are 16 pixels wide and numbered row by row, 17 to a
 * row, 238 in all. The tests map square numbers to pixel origins and back, snap cursor positions
 * to the grid, move the cursor with arrow keys held inside the edges, and place number labels, the
 * border line and type marks.
 */
#include "core/colour/colour_map_layout.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(ColourMapLayout, SquaresAndPoints)
{
    // The origin is (column * 16 + 1, row * 16 + 1); square 237 is row 13, column 16.
    EXPECT_EQ(MapSquareOrigin(0), (MapPoint{1, 1}));
    EXPECT_EQ(MapSquareOrigin(17), (MapPoint{1, 17}));
    EXPECT_EQ(MapSquareOrigin(237), (MapPoint{16 * 16 + 1, 13 * 16 + 1}));
    EXPECT_EQ(MapSquareAt(0, 0), 0);
    EXPECT_EQ(MapSquareAt(15.4, 15.4), 0);
    EXPECT_EQ(MapSquareAt(15.6, 0), 1); // rounded to 16 first
    // (20, 40) gives column 1 and row 2, so the square is 2 * 17 + 1 = 35, with its cursor at (16,
    // 32).
    EXPECT_EQ(MapSquareAt(20, 40), 2 * 17 + 1);
    EXPECT_EQ(MapCursorAt(20, 40), (MapPoint{16, 32}));
    EXPECT_EQ(MapSquareOfCursor({16, 32}), 35);
    // Numbers start at 1: number 18 is square 17, the first square of row 1.
    EXPECT_EQ(MapCursorOfNumber(1), (MapPoint{0, 0}));
    EXPECT_EQ(MapCursorOfNumber(18), (MapPoint{0, 16}));
}

TEST(ColourMapLayout, ArrowKeysStayOnTheGrid)
{
    struct Case {
        MapPoint from;
        MapKey key;
        MapPoint to;
    };
    // Each arrow key moves 16 pixels and stops at x 0 and 256 and at y 0 and 240. An unaligned
    // point such as (37, 21) snaps to (32, 16) before it moves. Other keys leave the point as it
    // is, without snapping.
    const Case cases[] = {
        {{0, 0}, MapKey::Left, {0, 0}},
        {{16, 0}, MapKey::Left, {0, 0}},
        {{256, 32}, MapKey::Right, {256, 32}},
        {{240, 32}, MapKey::Right, {256, 32}},
        {{32, 0}, MapKey::Up, {32, 0}},
        {{32, 48}, MapKey::Up, {32, 32}},
        {{32, 240}, MapKey::Down, {32, 240}},
        {{32, 224}, MapKey::Down, {32, 240}},
        {{37, 21}, MapKey::Left, {16, 16}},
        {{37, 21}, MapKey::Other, {37, 21}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapCursorMove(c.from, c.key), c.to) << c.from.x << "," << c.from.y;
    // Row 15 and column 16 lie beyond the 238 squares.
    EXPECT_GE(MapSquareOfCursor({256, 240}), kMapSquares);
}

TEST(ColourMapLayout, LabelsAndBorderLine)
{
    // Labels sit 8 pixels into the square. The border line's x offset past column * 16 + 8 is 10
    // at columns 0 and 16 and 11 at column 9.
    EXPECT_EQ(MapNumberLabelPlace(1), (MapPoint{8, 0}));
    EXPECT_EQ(MapNumberLabelPlace(18), (MapPoint{8, 16}));
    EXPECT_EQ(MapBorderLinePlace(0), (MapPoint{18, 1}));
    EXPECT_EQ(MapBorderLinePlace(9), (MapPoint{9 * 16 + 8 + 11, 1}));
    EXPECT_EQ(MapBorderLinePlace(16), (MapPoint{16 * 16 + 8 + 10, 1}));
    EXPECT_EQ(MapTypeMarkPlace(1), (MapPoint{9, 11}));
}
