#include "io/result_picture/annotated_picture.h"

#include <algorithm>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace tintara;

namespace {

const QRgb kGrey = qRgb(128, 128, 128);

QRgb rgbOf(ColorValue c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }

// Three targets, the middle one cleared, with a type-1 mark on the first and an unclassified
// mark on the last.
struct Scene {
    AppState state;
    TargetTable table{state};
    ResultMarks marks{state};
    QImage picture{300, 200, QImage::Format_RGB32};

    Scene()
    {
        picture.fill(kGrey);
        table.setTemplateDiameter(12);
        table.add(100, 150);
        table.add(200, 150);
        table.add(250, 120);
        table.clear(2);
        const TargetSlot& first = table.slot(1);
        const TargetSlot& last = table.slot(3);
        marks.add(0, first.left, first.top, first.size, ResultMarkFill(0));
        marks.add(6, last.left, last.top, last.size, ResultMarkFill(6));
    }

    AnnotationSources sources(const std::string& remark, bool scoreBox) const
    {
        AnnotationSources s;
        s.table = &table;
        s.marks = &marks;
        s.typeCounts = {1, 0, 0, 0, 0, 0, 1};
        s.remark = remark;
        s.scoreText = " Positive:\t50%\r\n Score   :\t120\r\n";
        s.scoreBox = scoreBox;
        s.colours = TargetMarkingColours(1);
        s.date = QDate(2024, 12, 12);
        return s;
    }
};

void expectFrame(const QImage& img, int left, int top, int right, int bottom)
{
    for (const QPoint p : {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom),
                           QPoint((left + right) / 2, top), QPoint((left + right) / 2, bottom),
                           QPoint(left, (top + bottom) / 2), QPoint(right, (top + bottom) / 2)})
        EXPECT_EQ(img.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
    // Just inside the right end of the box no text ever reaches.
    EXPECT_EQ(img.pixel(right - 2, bottom - 2), qRgb(255, 255, 255)) << left << "," << top;
    EXPECT_EQ(img.pixel(right + 2, bottom), kGrey);
}

TEST(ComposeAnnotatedPicture, LegendBoxWithTheMarkColourOfEachType)
{
    Scene scene;
    const QImage out = ComposeAnnotatedPicture(scene.picture, scene.sources("", false));
    ASSERT_EQ(out.size(), scene.picture.size());
    expectFrame(out, 10, 22, 230, 47);
    EXPECT_EQ(out.pixel(120, 25), qRgb(255, 255, 255));
    for (int t = 0; t < kTypeIndexCount; ++t) {
        const int cx = 18 + 30 * t;
        EXPECT_EQ(out.pixel(cx, 35), rgbOf(ResultMarkFill(t))) << t;
        EXPECT_EQ(out.pixel(cx - 4, 35), rgbOf(ResultMarkBorder(t))) << t;
        EXPECT_EQ(out.pixel(cx, 31), rgbOf(ResultMarkBorder(t))) << t;
    }
    // No remark and no score: nothing below the legend box.
    for (int y = 48; y < 130; ++y)
        EXPECT_EQ(out.pixel(10, y), kGrey) << y;
    // The picture shown is left as it was.
    EXPECT_EQ(scene.picture.pixel(10, 22), kGrey);
}

TEST(ComposeAnnotatedPicture, RemarkAndScoreBoxes)
{
    Scene scene;
    const QImage withScore = ComposeAnnotatedPicture(scene.picture, scene.sources("", true));
    expectFrame(withScore, 10, 53, 230, 101);

    const std::string remark(100, 'r'); // three lines
    const QImage remarkOnly = ComposeAnnotatedPicture(scene.picture, scene.sources(remark, false));
    expectFrame(remarkOnly, 10, 50, 230, 113);
    EXPECT_EQ(remarkOnly.pixel(10, 140), kGrey);

    // Both boxes would reach down over target 1 in every corner: they go onto a white strip
    // beside the picture (fewer added pixels than below), which stays as it was.
    const QImage both = ComposeAnnotatedPicture(scene.picture, scene.sources(remark, true));
    ASSERT_EQ(both.size(), QSize(300 + 241, 200));
    for (const QPoint p : {QPoint(310, 50), QPoint(530, 113), QPoint(310, 116), QPoint(530, 161), QPoint(420, 22)})
        EXPECT_EQ(both.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
    EXPECT_EQ(both.pixel(535, 190), qRgb(255, 255, 255));
    EXPECT_EQ(both.pixel(10, 60), kGrey);
    EXPECT_EQ(both.pixel(100, 150), rgbOf(ResultMarkFill(0)));
    EXPECT_EQ(both.pixel(299, 199), kGrey);
}

// Targets in the top-left corner, where the legend stood, stay visible with their numbers and
// marks: the legend goes to the first free corner, the same picture size.
TEST(ComposeAnnotatedPicture, TheLegendLeavesEveryTargetVisible)
{
    Scene scene;
    scene.table.add(30, 30);
    const TargetSlot& corner = scene.table.slot(4);
    scene.marks.add(1, corner.left, corner.top, corner.size, ResultMarkFill(1));
    const QImage out = ComposeAnnotatedPicture(scene.picture, scene.sources("", false));
    ASSERT_EQ(out.size(), scene.picture.size());
    EXPECT_EQ(out.pixel(30, 30), rgbOf(ResultMarkFill(1)));
    EXPECT_EQ(out.pixel(10, 22), kGrey);
    expectFrame(out, 59 + 10, 22, 59 + 230, 47);
    // What the legend must leave clear: the target, its number and its mark.
    const std::vector<AnnotationBox> clear = KeepClear(scene.sources("", false));
    const auto covers = [&](int x, int y) {
        for (const AnnotationBox& b : clear)
            if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom)
                return true;
        return false;
    };
    EXPECT_TRUE(covers(30, 30));
    const LabelPlace label = NumberLabelPlace(corner, QFontMetrics(TargetNumberFont()).height());
    EXPECT_TRUE(covers(static_cast<int>(label.left) + 2, static_cast<int>(label.top) + 2));
    EXPECT_FALSE(covers(150, 60));
}

TEST(ComposeAnnotatedPicture, MarksAndNumbersOfPresentTargets)
{
    Scene scene;
    const QImage out = ComposeAnnotatedPicture(scene.picture, scene.sources("", false));
    // Marks are centred on their targets, bordered in the type's border colour.
    EXPECT_EQ(out.pixel(100, 150), rgbOf(ResultMarkFill(0)));
    EXPECT_EQ(out.pixel(96, 150), rgbOf(ResultMarkBorder(0)));
    EXPECT_EQ(out.pixel(250, 120), rgbOf(ResultMarkFill(6)));
    EXPECT_EQ(out.pixel(250, 116), rgbOf(ResultMarkBorder(6)));
    // Target circles themselves are not part of the saved picture.
    EXPECT_EQ(out.pixel(200, 144), kGrey);

    // Numbers are drawn in the marking colour, only where the labels of present targets sit
    // (below the legend, whose type-3 mark shares the colour).
    const QRgb numberColour = rgbOf(TargetMarkingColours(1).number);
    const int labelHeight = QFontMetrics(TargetNumberFont()).height();
    std::vector<QRect> labels;
    for (int slot : {1, 3}) {
        const LabelPlace place = NumberLabelPlace(scene.table.slot(slot), labelHeight);
        labels.emplace_back(static_cast<int>(place.left), static_cast<int>(place.top), 20, labelHeight + 1);
    }
    std::vector<int> hits(labels.size(), 0);
    for (int y = 60; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            if (out.pixel(x, y) != numberColour)
                continue;
            bool inLabel = false;
            for (size_t i = 0; i < labels.size(); ++i)
                if (labels[i].contains(x, y)) {
                    ++hits[i];
                    inLabel = true;
                }
            EXPECT_TRUE(inLabel) << x << "," << y;
        }
    EXPECT_GT(hits[0], 0);
    EXPECT_GT(hits[1], 0);
    // Each number reads on any tissue: every pixel of it touches only itself or its outline.
    const QRgb halo = rgbOf(NumberHaloColour(TargetMarkingColours(1).number));
    ASSERT_NE(halo, numberColour);
    for (const QRect& label : labels)
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x) {
                if (out.pixel(x, y) != numberColour)
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QRgb next = out.pixel(x + dx, y + dy);
                        EXPECT_TRUE(next == numberColour || next == halo) << x + dx << "," << y + dy;
                    }
            }
}

TEST(ComposeAnnotatedPicture, NoPictureGivesNothing)
{
    Scene scene;
    EXPECT_TRUE(ComposeAnnotatedPicture(QImage(), scene.sources("x", true)).isNull());
}

} // namespace

TEST(ComposeAnnotatedPicture, StainLinesBoxedBelowTheLegendOnlyWhenGiven)
{
    Scene scene;
    const QImage plain = ComposeAnnotatedPicture(scene.picture, scene.sources("", true));
    AnnotationSources stained = scene.sources("", true);
    stained.stainLegend = {"DAB (nucleus), 2 targets", "neg 1, 1+ 0, 2+ 1, 3+ 0", "H-score 100.0, positive 50.0 %"};
    const QImage withStains = ComposeAnnotatedPicture(scene.picture, stained);

    // Without stain lines nothing is drawn at the bottom left.
    for (int y = 160; y < 200; ++y)
        EXPECT_EQ(plain.pixel(2, y), kGrey) << y;
    // With them, the block grows by a box of their text (here past the free corner, so a strip is
    // added), and like the rest of the block it covers no target, number or mark.
    EXPECT_GE(withStains.width(), plain.width());
    EXPECT_GE(withStains.height(), plain.height());
    for (const AnnotationBox& keep : KeepClear(stained))
        for (int y = std::max(0, keep.top); y <= std::min(keep.bottom, plain.height() - 1); ++y)
            for (int x = std::max(0, keep.left); x <= std::min(keep.right, plain.width() - 1); ++x)
                ASSERT_EQ(withStains.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
    const auto black = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
        return n;
    };
    EXPECT_GT(black(withStains) - black(plain), 100);
}
