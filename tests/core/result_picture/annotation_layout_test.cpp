/*
 * Tests the fixed pixel layout of the result picture's annotation block: a header, a legend with
 * one count and one mark for each type, and, when present, a remark box and a score box, each
 * placed below the one before. It also tests the header text's version and short date, and how a
 * mark's circle is placed.
 */
#include "core/result_picture/annotation_layout.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

void expectBox(const std::optional<AnnotationBox>& box, int left, int top, int right, int bottom)
{
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->left, left);
    EXPECT_EQ(box->top, top);
    EXPECT_EQ(box->right, right);
    EXPECT_EQ(box->bottom, bottom);
}

// Seven counts, one for each legend entry; the last is two digits so its padding can be checked.
AnnotationContent content(size_t remarkLines, bool scoreBox)
{
    AnnotationContent c;
    c.header = "Perlomat";
    c.typeCounts = {"1", "2", "3", "4", "5", "6", "17"};
    c.remarkLines.assign(remarkLines, "remark");
    c.scoreLines = {" Positive:\t50%", " Score   :\t120"};
    c.scoreBox = scoreBox;
    return c;
}

TEST(LayoutAnnotation, HeaderAndLegendAlwaysDrawn)
{
    const AnnotationLayout layout = LayoutAnnotation(content(0, false));
    EXPECT_EQ(layout.header.x, 10);
    EXPECT_EQ(layout.header.y, 8);
    expectBox(layout.legendBox, 10, 22, 230, 47);
    EXPECT_FALSE(layout.remarkBox);
    EXPECT_FALSE(layout.scoreBox);
    EXPECT_TRUE(layout.remarkLines.empty());
    EXPECT_TRUE(layout.scoreLines.empty());
    // Entries sit 30 pixels apart, with each mark 4 pixels left of its count: for t = 6, the count
    // is at x 202 and the mark centre at 198.
    for (int t = 0; t < kTypeIndexCount; ++t) {
        const LegendEntry& e = layout.legend[static_cast<size_t>(t)];
        EXPECT_EQ(e.count.x, 22 + 30 * t);
        EXPECT_EQ(e.count.y, 30);
        EXPECT_DOUBLE_EQ(e.mark.centreX, 18 + 30 * t);
        EXPECT_DOUBLE_EQ(e.mark.centreY, 35);
        EXPECT_DOUBLE_EQ(e.mark.radius, 4);
        EXPECT_EQ(e.mark.fill, ResultMarkFill(t));
        EXPECT_EQ(e.mark.border, ResultMarkBorder(t));
    }
    // The count "17" is laid out with a leading blank.
    EXPECT_EQ(layout.legend[6].count.text, " 17");
}

TEST(LayoutAnnotation, ScoreBoxWithoutRemark)
{
    const AnnotationLayout layout = LayoutAnnotation(content(0, true));
    // With no remark, the score box starts at 53, six pixels below the legend's bottom at 47.
    expectBox(layout.scoreBox, 10, 53, 230, 101);
    EXPECT_EQ(layout.scoreTitle.y, 56);
    EXPECT_EQ(layout.scoreTitle.text, "Score:");
    ASSERT_EQ(layout.scoreLines.size(), 2u);
    EXPECT_EQ(layout.scoreLines[0].y, 71);
    EXPECT_EQ(layout.scoreLines[1].y, 82);
    // The leading blank of each score line is dropped.
    EXPECT_EQ(layout.scoreLines[0].text, "Positive:\t50%");
}

TEST(LayoutAnnotation, RemarkPushesTheScoreBoxDown)
{
    const AnnotationLayout layout = LayoutAnnotation(content(3, true));
    // Three remark lines at 70, 81 and 92 (11 pixels apart) end the remark box at 113, and the
    // score box then starts at 116.
    expectBox(layout.remarkBox, 10, 50, 230, 113);
    EXPECT_EQ(layout.remarkTitle.x, 15);
    EXPECT_EQ(layout.remarkTitle.y, 56);
    ASSERT_EQ(layout.remarkLines.size(), 3u);
    EXPECT_EQ(layout.remarkLines[0].y, 70);
    EXPECT_EQ(layout.remarkLines[2].y, 92);
    expectBox(layout.scoreBox, 10, 116, 230, 161);
    EXPECT_EQ(layout.scoreTitle.y, 120);
    EXPECT_EQ(layout.scoreLines[0].y, 135);
    EXPECT_EQ(layout.scoreLines[0].x, 15);
}

TEST(AnnotationHeaderText, NameVersionAndShortDate)
{
    // The date is day, month and two-digit year, each padded to two digits: 5, 3, 2024 gives
    // 05.03.24.
    EXPECT_EQ(AnnotationHeaderText(5, 3, 2024), "Tintara V" + std::to_string(TINTARA_VERSION_MAJOR) + "." +
                                                    std::to_string(TINTARA_VERSION_MINOR) + "." +
                                                    std::to_string(TINTARA_VERSION_PATCH) + "  05.03.24");
}

TEST(MarkCircleOf, CentredOnTheMarkInItsTypeBorder)
{
    // The circle's centre is 5 pixels right of and below the mark's position, its fill is the
    // mark's own colour, and its border is that of type 3.
    const MarkCircle c = MarkCircleOf({20, 30, 0x123456}, 3);
    EXPECT_DOUBLE_EQ(c.centreX, 25);
    EXPECT_DOUBLE_EQ(c.centreY, 35);
    EXPECT_DOUBLE_EQ(c.radius, 4);
    EXPECT_EQ(c.fill, 0x123456);
    EXPECT_EQ(c.border, ResultMarkBorder(3));
}

} // namespace
