/*
 * Checks the drawing helpers for targets. These cover the marking colours chosen by option and the
 * result-mark fill and border per type. They also cover the crosshair lines and number place
 * around a target, the per-type upper bound ResultMarks keeps in AppState.TypeMarkCount, and the
 * halo colour behind numbers.
 */
#include "core/targets/target_marks.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(TargetMarks, MarkingColoursByOption)
{
    const MarkingColours visible = TargetMarkingColours(1);
    EXPECT_EQ(visible.circle, 0x0080FFFF);
    EXPECT_EQ(visible.number, 0x0000FF00);
    EXPECT_EQ(visible.mapNumber, visible.circle);
    // Only option 1 selects the visible set; 0, 2 and -1 all give the plain set.
    for (int option : {0, 2, -1}) {
        const MarkingColours plain = TargetMarkingColours(option);
        EXPECT_EQ(plain.circle, 0);
        EXPECT_EQ(plain.number, 0x000000FF);
        EXPECT_EQ(plain.mapNumber, 0);
    }
    EXPECT_EQ(ResultMarkFill(0), rgbColor(255, 0, 0));
    EXPECT_EQ(ResultMarkFill(5), rgbColor(255, 255, 0));
    EXPECT_EQ(ResultMarkBorder(5), rgbColor(128, 128, 0));
    // Type 6 lies past the defined fills and gets the unset colour with a 0 border.
    EXPECT_EQ(ResultMarkFill(6), kUnsetColor);
    EXPECT_EQ(ResultMarkBorder(6), 0);
}

TEST(TargetMarks, CrossHairAndNumberAroundTheTarget)
{
    const TargetSlot t{100, 50, 12, true};
    const auto lines = CrossHairLines(t);
    EXPECT_DOUBLE_EQ(lines[0].x1, 105);
    EXPECT_DOUBLE_EQ(lines[0].y1, 47);
    EXPECT_DOUBLE_EQ(lines[0].y2, 40);
    EXPECT_DOUBLE_EQ(lines[1].y2, 72);
    EXPECT_DOUBLE_EQ(lines[2].x2, 90);
    EXPECT_DOUBLE_EQ(lines[3].x1, 114);
    EXPECT_DOUBLE_EQ(lines[3].x2, 121);
    // The label for number 9 is placed at left 110, top 43 for this target.
    const LabelPlace p = NumberLabelPlace(t, 9);
    EXPECT_DOUBLE_EQ(p.left, 110);
    EXPECT_DOUBLE_EQ(p.top, 43);
}

TEST(TargetMarks, ResultMarksKeepTheUpperBoundPerType)
{
    AppState state;
    ResultMarks marks(state);
    // TypeMarkCount is indexed by type + 1, and a fresh ResultMarks leaves each list with a single
    // entry.
    EXPECT_EQ(state.TypeMarkCount[3].size(), 1u);
    marks.add(2, 100, 50, 12, 0x00FF00);
    marks.add(2, 200, 50, 12, 0x00FF00);
    // Two marks of type 2 give an upper bound of 2, held as 2 + 1 = 3 entries.
    EXPECT_EQ(state.TypeMarkCount[3].size(), 3u); // upper bound 2
    // Each mark's box starts one pixel inside the given position: 100 becomes 101 and 50 becomes
    // 51.
    EXPECT_DOUBLE_EQ(marks.of(2)[0].left, 101);
    EXPECT_DOUBLE_EQ(marks.of(2)[0].top, 51);
    marks.clear(0); // a type without marks
    EXPECT_EQ(state.TypeMarkCount[1].size(), 1u);
    marks.clear(2);
    EXPECT_TRUE(marks.empty());
    // Clearing type 2 drops its list back to a single entry.
    EXPECT_EQ(state.TypeMarkCount[3].size(), 1u);
    marks.clear(9); // out of range: nothing
}

// The outline behind target numbers is white behind dark numbers and black behind light ones.
TEST(TargetMarks, NumberOutlineContrastsWithTheNumber)
{
    // Greys of 128 and 127 sit on either side of the switch from a white halo to a black one.
    const ColorValue white = rgbColor(255, 255, 255), black = 0;
    const struct {
        ColorValue number, halo;
    } cases[] = {
        {TargetMarkingColours(0).number, white}, // red
        {TargetMarkingColours(1).number, black}, // green
        {rgbColor(0, 0, 255), white},
        {rgbColor(255, 255, 0), black},
        {rgbColor(128, 128, 128), black},
        {rgbColor(127, 127, 127), white},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberHaloColour(c.number), c.halo) << c.number;
}
