#include "core/result_picture/annotation_place.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

AnnotationLayout legendOnly()
{
    AnnotationContent c;
    c.header = "Tintara";
    c.typeCounts = {"1", "2", "3", "4", "5", "6", "7"};
    return LayoutAnnotation(c);
}

} // namespace

// The block keeps the margin the boxes keep on the left on its right and below as well.
TEST(AnnotationPlace, ExtentCoversEveryBoxWithItsMargin)
{
    EXPECT_EQ(AnnotationExtent(legendOnly()).right, 240);
    EXPECT_EQ(AnnotationExtent(legendOnly()).bottom, 55);
    AnnotationContent c;
    c.remarkLines = {"a", "b"};
    c.scoreBox = true;
    c.scoreLines = {"Positive: 1%"};
    const AnnotationLayout layout = LayoutAnnotation(c);
    const AnnotationBox extent = AnnotationExtent(layout);
    EXPECT_EQ(extent.bottom, layout.scoreBox->bottom + 8); // the header's margin above
    EXPECT_EQ(extent.right, 240);
}

// The first free corner in the order top-left, top-right, bottom-left, bottom-right; a strip below
// or beside when none is free or the picture is smaller than the block, whichever adds less.
TEST(AnnotationPlace, FirstFreeCornerElseTheSmallerStrip)
{
    const AnnotationBox extent = AnnotationExtent(legendOnly()); // 241 x 56 pixels
    const AnnotationBox topLeft{20, 20, 32, 32}, topRight{560, 10, 572, 22}, bottomLeft{5, 390, 17, 399},
        bottomRight{590, 380, 599, 392}, middle{300, 200, 312, 212}, edge{240, 55, 240, 55};
    const struct {
        const char* what;
        int width, height;
        std::vector<AnnotationBox> targets;
        int dx, dy, resultWidth, resultHeight;
    } cases[] = {
        {"nothing to keep clear", 600, 400, {}, 0, 0, 600, 400},
        {"a target in the middle", 600, 400, {middle}, 0, 0, 600, 400},
        {"the block's last pixel", 600, 400, {edge}, 359, 0, 600, 400},
        {"top-left taken", 600, 400, {topLeft, middle}, 359, 0, 600, 400},
        {"both top corners taken", 600, 400, {topLeft, topRight}, 0, 344, 600, 400},
        {"only bottom-right free", 600, 400, {topLeft, topRight, bottomLeft}, 359, 344, 600, 400},
        {"no corner free, wide picture", 600, 400, {topLeft, topRight, bottomLeft, bottomRight}, 0, 400, 600, 456},
        {"no corner free, tall picture", 300, 900, {{0, 0, 299, 899}}, 0, 900, 300, 956},
        {"picture smaller than the block", 100, 30, {}, 100, 0, 341, 56},
        {"picture narrower than the block", 200, 400, {}, 0, 400, 241, 456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AnnotationPlace place = PlaceAnnotation(c.width, c.height, extent, c.targets);
        EXPECT_EQ(place.dx, c.dx);
        EXPECT_EQ(place.dy, c.dy);
        EXPECT_EQ(place.width, c.resultWidth);
        EXPECT_EQ(place.height, c.resultHeight);
        EXPECT_EQ(place.strip(), c.resultWidth != c.width || c.resultHeight != c.height);
        // Wherever it goes, the block covers none of the targets and lies within the result.
        AnnotationBox block = extent;
        block.left += place.dx, block.right += place.dx, block.top += place.dy, block.bottom += place.dy;
        EXPECT_LT(block.right, place.width);
        EXPECT_LT(block.bottom, place.height);
        for (const AnnotationBox& t : c.targets)
            EXPECT_FALSE(block.left <= t.right && t.left <= block.right && block.top <= t.bottom && t.top <= block.bottom);
    }
}

// A block taller than wide for the picture (remark and score boxes) goes beside it.
TEST(AnnotationPlace, ATallBlockGoesBesideThePicture)
{
    const AnnotationPlace place = PlaceAnnotation(300, 200, {0, 0, 240, 169}, {{100, 100, 110, 110}});
    EXPECT_EQ(place.dx, 300);
    EXPECT_EQ(place.dy, 0);
    EXPECT_EQ(place.width, 541);
    EXPECT_EQ(place.height, 200);
}

TEST(AnnotationPlace, MovedLayoutMovesEveryPart)
{
    AnnotationContent c;
    c.remarkLines = {"a"};
    c.scoreBox = true;
    c.scoreLines = {"x"};
    const AnnotationLayout at = LayoutAnnotation(c);
    const AnnotationLayout moved = MovedLayout(at, 100, 7);
    EXPECT_EQ(moved.header.x, at.header.x + 100);
    EXPECT_EQ(moved.legendBox.top, at.legendBox.top + 7);
    EXPECT_EQ(moved.legend[6].mark.centreX, at.legend[6].mark.centreX + 100);
    EXPECT_EQ(moved.legend[6].count.y, at.legend[6].count.y + 7);
    EXPECT_EQ(moved.remarkBox->right, at.remarkBox->right + 100);
    EXPECT_EQ(moved.remarkLines[0].y, at.remarkLines[0].y + 7);
    EXPECT_EQ(moved.scoreBox->bottom, at.scoreBox->bottom + 7);
    EXPECT_EQ(moved.scoreTitle.x, at.scoreTitle.x + 100);
    EXPECT_EQ(moved.scoreLines[0].x, at.scoreLines[0].x + 100);
}
