#include "ui/targets/target_layer.h"

#include "core/picture/pixel_buffer.h"
#include "core/program/shared_procedures.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace tintara;

namespace {

struct PictureLinks : TargetEditorLinks {
    PixelBuffer picture_;
    PictureLinks()
    {
        picture_.Create(200, 120);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                picture_.SetPixel(x, y, x < 100 ? rgbColor(200, 40, 40) : rgbColor(40, 40, 200));
    }
    const PixelSource* picture() override { return &picture_; }
};

struct TwelveWide : TargetEditorOwner {
    int newTargetDiameter() override { return 12; }
};

struct Layer : ::testing::Test {
    AppState state;
    PictureLinks links;
    TwelveWide owner;
    TargetEditor editor{state};
    std::unique_ptr<TargetLayer> layer;
    void SetUp() override
    {
        ResetTargetArrays(state);
        editor.setLinks(&links);
        editor.setOwner(&owner);
        layer = std::make_unique<TargetLayer>(editor);
        layer->resize(200, 120);
        layer->show();
    }
};

} // namespace

TEST_F(Layer, ClicksInsertMoveAndDrawTargets)
{
    QTest::mouseClick(layer.get(), Qt::LeftButton, {}, QPoint(40, 60));
    QTest::mouseClick(layer.get(), Qt::LeftButton, {}, QPoint(150, 60));
    ASSERT_EQ(state.LiveTargets, 2);
    EXPECT_EQ(state.TargetColors, (std::vector<ColorValue>{rgbColor(200, 40, 40), rgbColor(40, 40, 200)}));

    // Right button down on the first target, up over the blue half: the target moves there.
    QTest::mousePress(layer.get(), Qt::RightButton, {}, QPoint(40, 60));
    EXPECT_TRUE(editor.dragging());
    QTest::mouseRelease(layer.get(), Qt::RightButton, {}, QPoint(170, 30));
    EXPECT_FALSE(editor.dragging());
    EXPECT_EQ(state.TargetColors[0], rgbColor(40, 40, 200));

    const QImage shot = layer->grab().toImage();
    // The circle's border crosses the middle row at its left edge, in black.
    const TargetSlot& t = editor.table().slot(1);
    EXPECT_EQ(shot.pixelColor(static_cast<int>(t.left), static_cast<int>(t.centreY())), QColor(Qt::black));
}

TEST_F(Layer, SelectionGestureReportsItsEnd)
{
    editor.mode = kModeSelect;
    int released = 0;
    QObject::connect(layer.get(), &TargetLayer::selectionReleased, [&] { ++released; });
    QTest::mousePress(layer.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 50), QPointF(60, 50), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(layer.get(), &move);
    QTest::mouseRelease(layer.get(), Qt::LeftButton, {}, QPoint(60, 50));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(editor.selection().rect(), (PixelRect{10, 10, 50, 40}));
}

// A picked-up target follows the pointer while the button is held and lands where the button
// comes up, however many moves the picture sees on the way (the move mode's left drag and the
// insert mode's right drag alike).
TEST_F(Layer, DraggedTargetFollowsThePointerAndLandsWhereReleased)
{
    struct Case {
        int mode;
        Qt::MouseButton button;
    };
    for (const Case c : {Case{kModeMove, Qt::LeftButton}, Case{kModeInsert, Qt::RightButton}}) {
        SCOPED_TRACE(c.mode);
        editor.ClearTargets();
        ResetTargetArrays(state);
        editor.mode = kModeInsert;
        QTest::mouseClick(layer.get(), Qt::LeftButton, {}, QPoint(40, 60));
        ASSERT_EQ(state.LiveTargets, 1);
        editor.mode = c.mode;

        QTest::mousePress(layer.get(), c.button, {}, QPoint(40, 60));
        for (const QPointF at : {QPointF(42, 60), QPointF(80, 50), QPointF(130, 40)}) {
            QMouseEvent move(QEvent::MouseMove, at, layer->mapToGlobal(at), Qt::NoButton, c.button, {});
            QApplication::sendEvent(layer.get(), &move);
            EXPECT_TRUE(editor.dragging());
            EXPECT_TRUE(editor.table().isVisible(1));
            EXPECT_DOUBLE_EQ(editor.table().slot(1).centreX(), at.x());
        }
        QTest::mouseRelease(layer.get(), c.button, {}, QPoint(160, 30));
        EXPECT_FALSE(editor.dragging());
        EXPECT_DOUBLE_EQ(editor.table().slot(1).centreX(), 160);
        EXPECT_DOUBLE_EQ(editor.table().slot(1).centreY(), 30);
        EXPECT_EQ(state.TargetColors[0], rgbColor(40, 40, 200));
        EXPECT_EQ(state.LiveTargets, 1);
    }
}
