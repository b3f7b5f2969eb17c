#include "ui/dialogs/slide_field_dialog.h"

#include "io/slide/slide_file.h"
#include "io/slide/test_slide.h"
#include "support/temp_folder.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace tintara;
using namespace tintara::testing;

namespace {

// A slide of three levels: 1024 x 768, 512 x 384 and 256 x 192.
struct SlideDialog : ::testing::Test {
    TempFolder folder;
    SlidePattern pattern = FieldPattern(1024, 768, 256);
    std::string path = folder.file("slide.tif");
    SlideFile slide;
    void SetUp() override
    {
        ASSERT_TRUE(WritePyramidalTiff(path, pattern, 3));
        ASSERT_TRUE(slide.open(path)) << slide.error();
    }
};

} // namespace

TEST_F(SlideDialog, ShowsTheOverviewAndEveryLevel)
{
    SlideFieldDialog dialog(slide, "slide.tif", 1'000'000);
    EXPECT_EQ(dialog.windowTitle(), QString("Tintara, open slide field ..."));
    // The levels of 256 and 512 pixels are coarser than the overview is shown: it is read from
    // level 0, scaled to fit.
    EXPECT_EQ(dialog.view()->overview().size(), QSize(800, 600));
    ASSERT_EQ(dialog.levelList()->count(), 3);
    EXPECT_EQ(dialog.levelList()->itemText(0), QString("0: 1024 x 768, downsample 1"));
    EXPECT_EQ(dialog.levelList()->itemText(2), QString("2: 256 x 192, downsample 4"));
    // At first a field of full resolution in the middle, as large as the level lets it.
    EXPECT_EQ(dialog.field(), (SlideField{0, 0, 0, 1024, 768}));
}

TEST_F(SlideDialog, TheFieldStaysOnTheLevelAndWithinTheLimit)
{
    SlideFieldDialog dialog(slide, "slide.tif", 20'000);
    dialog.show();
    // The limit: 20,000 pixels; the first field gave way in its height.
    EXPECT_EQ(dialog.field(), (SlideField{0, 0, 0, 1024, 19}));
    dialog.levelList()->setCurrentIndex(1);
    EXPECT_EQ(dialog.field().level, 1);

    struct Case {
        const char* what;
        QSpinBox* box;
        int value;
        SlideField after;
    };
    const Case cases[] = {
        {"width within the limit", dialog.widthBox(), 100, {1, 0, 0, 100, 19}},
        {"height within the limit", dialog.heightBox(), 150, {1, 0, 0, 100, 150}},
        {"x moves the field", dialog.xBox(), 300, {1, 300, 0, 100, 150}},
        {"y moves the field", dialog.yBox(), 200, {1, 300, 200, 100, 150}},
        // Wider than the limit: the height gives way, and the corner where the level ends.
        {"wider than the limit", dialog.widthBox(), 400, {1, 112, 200, 400, 50}},
        {"taller than the limit", dialog.heightBox(), 200, {1, 112, 184, 100, 200}},
        {"wider than the level", dialog.widthBox(), 5000, {1, 0, 184, 512, 39}},
    };
    for (const Case& c : cases) {
        c.box->setValue(c.value);
        EXPECT_EQ(dialog.field(), c.after) << c.what;
        EXPECT_EQ(dialog.xBox()->value(), dialog.field().x) << c.what;
        EXPECT_EQ(dialog.yBox()->value(), dialog.field().y) << c.what;
        EXPECT_EQ(dialog.widthBox()->value(), dialog.field().width) << c.what;
        EXPECT_EQ(dialog.heightBox()->value(), dialog.field().height) << c.what;
        EXPECT_LE(dialog.field().width * dialog.field().height, 20'000) << c.what;
        EXPECT_LE(dialog.field().x + dialog.field().width, 512) << c.what;
        EXPECT_LE(dialog.field().y + dialog.field().height, 384) << c.what;
    }
    // A field typed for a level larger than the limit allows, set directly.
    dialog.setField({2, 250, 190, 256, 192});
    EXPECT_EQ(dialog.field(), (SlideField{2, 0, 114, 256, 78}));
}

TEST_F(SlideDialog, AnotherLevelKeepsTheFieldsSizeAndCentre)
{
    SlideFieldDialog dialog(slide, "slide.tif", 1'000'000);
    dialog.setField({0, 400, 300, 200, 100});
    dialog.levelList()->setCurrentIndex(1);
    // Centre (500, 350) of level 0 is (250, 175) of level 1.
    EXPECT_EQ(dialog.field(), (SlideField{1, 150, 125, 200, 100}));
    dialog.levelList()->setCurrentIndex(2);
    // Centre (125, 87.5) of level 2.
    EXPECT_EQ(dialog.field(), (SlideField{2, 25, 38, 200, 100}));
    // Back at level 0 from a field in the corner of level 2: it stays on the level.
    dialog.setField({2, 0, 0, 200, 100});
    dialog.levelList()->setCurrentIndex(0);
    EXPECT_EQ(dialog.field(), (SlideField{0, 300, 150, 200, 100}));
}

TEST_F(SlideDialog, TheMousePlacesTheFieldOnTheOverview)
{
    SlideFieldDialog dialog(slide, "slide.tif", 1'000'000);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SlideFieldView* view = dialog.view();
    dialog.setField({1, 0, 0, 64, 64});
    const auto at = [view](double x0, double y0) { return view->toWidget(QPointF(x0, y0)).toPoint(); };

    // A click moves the field there, centred on the click (level-0 point (600, 400) is (300, 200)
    // of level 1); the overview's pixels are coarse, so the place is right to a few pixels.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(600, 400));
    EXPECT_EQ(dialog.field().width, 64);
    EXPECT_NEAR(static_cast<double>(dialog.field().x), 300 - 32, 3);
    EXPECT_NEAR(static_cast<double>(dialog.field().y), 200 - 32, 3);
    EXPECT_EQ(dialog.xBox()->value(), dialog.field().x);

    // A drag outside the field draws a new one.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(100, 100));
    QTest::mouseMove(view, at(300, 200));
    QTest::mouseMove(view, at(500, 300));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(500, 300));
    EXPECT_NEAR(static_cast<double>(dialog.field().x), 50, 3);
    EXPECT_NEAR(static_cast<double>(dialog.field().y), 50, 3);
    EXPECT_NEAR(static_cast<double>(dialog.field().width), 200, 3);
    EXPECT_NEAR(static_cast<double>(dialog.field().height), 100, 3);
    const SlideField drawn = dialog.field();

    // A drag inside the field moves it, its size kept; never off the level.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(300, 200));
    QTest::mouseMove(view, at(400, 250));
    QTest::mouseMove(view, at(5000, 250));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(5000, 250));
    EXPECT_EQ(dialog.field().width, drawn.width);
    EXPECT_EQ(dialog.field().height, drawn.height);
    EXPECT_EQ(dialog.field().x, 512 - drawn.width);
    EXPECT_NEAR(static_cast<double>(dialog.field().y), static_cast<double>(drawn.y) + 25, 3);
}
