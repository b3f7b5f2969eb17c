#include "io/result_picture/annotated_picture.h"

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
    const QImage both = ComposeAnnotatedPicture(scene.picture, scene.sources(remark, true));
    expectFrame(both, 10, 50, 230, 113);
    expectFrame(both, 10, 116, 230, 161);

    const QImage remarkOnly = ComposeAnnotatedPicture(scene.picture, scene.sources(remark, false));
    expectFrame(remarkOnly, 10, 50, 230, 113);
    EXPECT_EQ(remarkOnly.pixel(10, 140), kGrey);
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
}

TEST(ComposeAnnotatedPicture, NoPictureGivesNothing)
{
    Scene scene;
    EXPECT_TRUE(ComposeAnnotatedPicture(QImage(), scene.sources("x", true)).isNull());
}

} // namespace
