/*
 * Checks where random-mode targets go and how many are allowed. Targets sit on a square grid over
 * the picture, row by row, with the grid's spacing taken from the picture area and the count. The
 * count is cut to the target limit. The stored count text is read, and normalised when the program
 * loads it.
 */
#include "core/targets/random_targets.h"

#include <gtest/gtest.h>

#include <set>

using namespace tintara;

TEST(RandomTargets, GridOf100On400x300)
{
    const auto points = RandomTargetPositions(400, 300, 100);
    ASSERT_EQ(points.size(), 100u);
    // The grid step is the square root of the picture area per target: sqrt(400 * 300 / 100) =
    // sqrt(1200) = 34.641.
    EXPECT_NEAR(RandomGridStep(400, 300, 100), 34.641, 0.001);
    // Twelve to a row, starting half a step in.
    EXPECT_NEAR(points[0].x, 17.32, 0.01);
    EXPECT_NEAR(points[0].y, 17.32, 0.01);
    EXPECT_NEAR(points[1].x, 51.96, 0.01);
    // The twelfth centre is 17.32 + 11 * 34.641 = 398.37, still short of 400, so a row holds
    // twelve.
    EXPECT_NEAR(points[11].x, 398.37, 0.01);
    EXPECT_NEAR(points[12].x, 17.32, 0.01);
    EXPECT_NEAR(points[12].y, 51.96, 0.01);
    // Eight full rows and four of the ninth.
    EXPECT_NEAR(points[96].y, 17.32 + 8 * 34.641, 0.01);
    EXPECT_NEAR(points[99].x, 17.32 + 3 * 34.641, 0.01);
}

TEST(RandomTargets, StopsAtThePictureHeight)
{
    // The step is sqrt(100 * 10 / 100) = 3.1623. Rows fall at 1.58, 4.74 and 7.91, and a fourth at
    // 11.07 would pass the height of 10. Each row holds 32 centres, up to 1.58 + 31 * 3.1623 =
    // 99.61, so 3 rows give 96.
    const auto points = RandomTargetPositions(100, 10, 100);
    ASSERT_EQ(points.size(), 96u);
    std::set<float> rows;
    for (const auto& p : points)
        rows.insert(p.y);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NEAR(*rows.begin(), 1.58, 0.01);
    EXPECT_NEAR(*rows.rbegin(), 7.91, 0.01);
    EXPECT_NEAR(points[31].x, 1.58 + 31 * 3.1623, 0.01);
}

TEST(RandomTargets, NeverExceedsTheTargetLimit)
{
    // A fourth argument of 100 leaves room for 238 - 100 = 138 of the 225 asked for, and 238
    // leaves room for none.
    EXPECT_EQ(RandomTargetPositions(1000, 1000, 225, 100).size(), 138u);
    EXPECT_TRUE(RandomTargetPositions(1000, 1000, 225, 238).empty());
    EXPECT_TRUE(RandomTargetPositions(1000, 1000, 0).empty());
    EXPECT_TRUE(RandomTargetPositions(1000, 1000, -3).empty());
}

TEST(RandomTargets, StoredCount)
{
    // Empty or zero text falls back to 100.
    EXPECT_EQ(RandomTargetCount("150"), 150);
    EXPECT_EQ(RandomTargetCount(""), 100);
    EXPECT_EQ(RandomTargetCount("0"), 100);
    EXPECT_EQ(RandomCountAtLoad("").text, "10");
    // writeBack marks stored text the loader replaces; valid text such as "169" is kept without a
    // write.
    EXPECT_TRUE(RandomCountAtLoad("-4").writeBack);
    EXPECT_EQ(RandomCountAtLoad("169").text, "169");
    EXPECT_FALSE(RandomCountAtLoad("169").writeBack);
}
