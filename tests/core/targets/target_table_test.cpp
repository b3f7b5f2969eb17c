/*
 * Checks TargetTable. Cleared slots are kept so later target numbers close up, and
 * AppState.TargetSlots and LiveTargets follow every add and clear. Hit tests use the open bounding
 * square, insertion stops at 238 live targets, and resizing keeps centres. A picked-up target
 * stays counted but cannot be hit until it is placed again.
 */
#include "core/targets/target_table.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {
struct Targets : ::testing::Test {
    AppState state;
    TargetTable table{state};
    // Every test starts with a template diameter of 10.
    void SetUp() override { table.setTemplateDiameter(10); }
};
} // namespace

TEST_F(Targets, AddCentresOnThePointAndCountsInTheSharedState)
{
    const int s = table.add(50, 40);
    EXPECT_EQ(s, 1);
    // The square is centred on the point: 50 - 10 / 2 = 45.
    EXPECT_DOUBLE_EQ(table.slot(1).left, 45);
    EXPECT_DOUBLE_EQ(table.slot(1).top, 35);
    EXPECT_DOUBLE_EQ(table.slot(1).size, 10);
    EXPECT_EQ(state.TargetSlots, 1);
    EXPECT_EQ(state.LiveTargets, 1);
}

TEST_F(Targets, ClearingKeepsSlotsAndClosesUpTheNumbers)
{
    table.add(10, 10);
    table.add(30, 10);
    table.add(50, 10);
    table.clear(2);
    EXPECT_EQ(state.TargetSlots, 3);
    EXPECT_EQ(state.LiveTargets, 2);
    EXPECT_FALSE(table.isVisible(2));
    // A cleared slot is moved to (0, 0).
    EXPECT_DOUBLE_EQ(table.slot(2).left, 0);
    EXPECT_DOUBLE_EQ(table.slot(2).top, 0);
    // Numbers count only visible slots, and both lookups give 0 for no match.
    EXPECT_EQ(table.numberOf(1), 1);
    EXPECT_EQ(table.numberOf(2), 0);
    EXPECT_EQ(table.numberOf(3), 2);
    EXPECT_EQ(table.slotOfNumber(2), 3);
    EXPECT_EQ(table.slotOfNumber(3), 0);

    // A cleared slot is not hit, even at the corner it was moved to, and a second clear of it
    // does not count it twice.
    EXPECT_TRUE(table.hitSlots(2, 2).empty());
    // Clearing an already cleared slot leaves the live count alone.
    table.clear(2);
    EXPECT_EQ(state.LiveTargets, 2);

    table.clearAll();
    EXPECT_EQ(state.TargetSlots, 0);
    EXPECT_EQ(state.LiveTargets, 0);
}

TEST_F(Targets, HitTestIsStrictOnTheBoundingSquare)
{
    table.add(50, 50); // square 45..55
    EXPECT_TRUE(table.hits(1, 50, 50));
    EXPECT_TRUE(table.hits(1, 45.01, 54.99));
    // The bounds are open, so points on the edges at 45 and 55 miss.
    EXPECT_FALSE(table.hits(1, 45, 50));
    EXPECT_FALSE(table.hits(1, 55, 50));
    EXPECT_FALSE(table.hits(1, 50, 45));
    EXPECT_FALSE(table.hits(1, 50, 55));
    // The corner of the square is inside the square though outside the circle.
    EXPECT_TRUE(table.hits(1, 45.5, 45.5));

    table.add(53, 50); // overlaps the first
    // x = 52 lies in 45..55 and in 48..58; the hit slots come back in slot order.
    EXPECT_EQ(table.hitSlots(52, 50), (std::vector<int>{1, 2}));
}

TEST_F(Targets, InsertionStopsAt238)
{
    // canInsert turns false at 238 live targets, and clearing one reopens insertion.
    for (int i = 0; i < 300 && table.canInsert(); ++i)
        table.add(i, i);
    EXPECT_EQ(state.LiveTargets, 238);
    EXPECT_FALSE(table.canInsert());
    table.clear(5);
    EXPECT_TRUE(table.canInsert());
}

TEST_F(Targets, ResizeKeepsEveryCentreIncludingCleared)
{
    table.add(20, 30);
    table.add(61.5, 17);
    table.clear(1);
    table.resizeAll(25);
    EXPECT_DOUBLE_EQ(table.templateDiameter(), 25);
    EXPECT_DOUBLE_EQ(table.slot(2).centreX(), 61.5);
    EXPECT_DOUBLE_EQ(table.slot(2).centreY(), 17);
    EXPECT_DOUBLE_EQ(table.slot(2).size, 25);
    // The cleared slot's centre is 0 + 10 / 2 = 5, and resizing keeps it.
    EXPECT_DOUBLE_EQ(table.slot(1).centreX(), 5); // the cleared slot sat at (0, 0) with size 10
    const int s = table.add(100, 100);
    // New targets take the new diameter: 100 - 25 / 2 = 87.5.
    EXPECT_DOUBLE_EQ(table.slot(s).left, 87.5);
}

TEST_F(Targets, PickedUpTargetStaysPresentButIsNotHitUntilDropped)
{
    table.add(20, 20);
    table.add(60, 20);
    table.pickUp(1);
    EXPECT_EQ(state.LiveTargets, 2);
    EXPECT_FALSE(table.hits(1, 20, 20));
    // Placing the centre makes the target visible again, with its number unchanged.
    table.placeCentre(1, 100, 80);
    EXPECT_TRUE(table.isVisible(1));
    EXPECT_DOUBLE_EQ(table.slot(1).centreX(), 100);
    EXPECT_DOUBLE_EQ(table.slot(1).centreY(), 80);
    EXPECT_EQ(state.LiveTargets, 2);
    EXPECT_EQ(table.numberOf(1), 1);
}
