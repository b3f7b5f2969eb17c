// The zoomed view scales only what is seen while it paints: what the window shows at each zoom
// must be, pixel for pixel, the matching part of the whole picture scaled as one image, and the
// targets must stay on the picture points they stand on.
#include "core/program/app_state.h"
#include "core/main_window/zoom.h"
#include "io/picture/picture_file.h"
#include "ui/base/picture_box.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_sandbox.h"
#include "ui/targets/target_layer.h"

#include <QFrame>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace tintara;

namespace {

// Noise: a pixel taken from a neighbour of the right one shows at once.
QImage noise(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    return img;
}

// The first pixel where two images differ, or "" when they are the same.
std::string firstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffffu) != (b.pixel(x, y) & 0xffffffu))
                return "at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

} // namespace

// Every zoom the program offers, on pictures with odd and even sides, for parts at the edges,
// single pixels and the whole: each part has the pixels of the whole scaled picture.
TEST(ScaledPart, HasThePixelsOfTheWholeScaledPicture)
{
    const QSize pictures[] = {{7, 5}, {300, 200}, {401, 239}};
    const double percents[] = {25, 50, 75, 100, 125, 150, 175, 200, 300, 400, 800, 33, 61};
    for (const QSize& size : pictures) {
        const QImage picture = noise(size.width(), size.height(), static_cast<quint32>(size.width()));
        for (double percent : percents) {
            const QSize shown(ZoomedSide(size.width(), percent - 100), ZoomedSide(size.height(), percent - 100));
            if (shown.isEmpty())
                continue;
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at " +
                         std::to_string(percent) + " %");
            const QImage whole = picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            const int w = shown.width(), h = shown.height();
            const QRect parts[] = {{0, 0, w, h},
                                   {w / 3, h / 4, w / 2 + 1, h / 2 + 1},
                                   {w - 1, h - 1, 1, 1},
                                   {w / 2, 0, w - w / 2, 1},
                                   {1, h / 3, 3, h - h / 3}};
            for (const QRect& part : parts)
                EXPECT_EQ(firstDifference(ScaledPart(picture, shown, part), whole.copy(part.intersected(whole.rect()))), "")
                    << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
            // A part reaching past the picture is cut at its edge.
            EXPECT_EQ(ScaledPart(picture, shown, QRect(w - 2, h - 2, 10, 10)).size(), QSize(std::min(w, 2), std::min(h, 2)));
        }
    }
}

namespace {

struct ZoomView : ::testing::Test, tintara::testing::MainWindowSandbox {
    std::unique_ptr<MainWindow> w;
    QImage picture = noise(300, 200, 31);

    void SetUp() override
    {
        w = std::make_unique<MainWindow>();
        w->hooks.endProgram = [] {};
        w->formLoad();
        w->resize(700, 500);
        w->show();
        const QString path = dir.filePath("noise.bmp");
        ASSERT_TRUE(WritePictureFile(picture, path, PictureFormat::Bmp));
        ASSERT_TRUE(w->OpenPicture(1, true, path.toStdString()));
        ASSERT_EQ(w->originalPicture().size(), picture.size());
    }
    void TearDown() override { w.reset(); }

    void zoom(int percent)
    {
        appState().ZoomLevel = ZoomIndexOf(std::to_string(percent));
        w->ZoomTo(percent - 100, true);
    }
    TargetLayer* layer() const { return w->pictureBox()->findChild<TargetLayer*>(); }

    // What the picture area shows of the picture, and where it stands in the shown picture.
    QImage shown(QRect& where) const
    {
        QFrame* frame = w->pictureFrame();
        const PictureBox* box = w->pictureBox();
        const QRect inFrame = box->geometry().intersected(frame->rect());
        where = inFrame.translated(-box->pos());
        return frame->grab(inFrame).toImage();
    }
};

} // namespace

TEST_F(ZoomView, ShowsWhatTheWholeScaledPictureShowedAtEachZoomAndScroll)
{
    for (int percent : {100, 200, 50, 400}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        zoom(percent);
        const QSize size(300 * percent / 100, 200 * percent / 100);
        ASSERT_EQ(w->pictureBox()->size(), size);
        // The view keeps the picture itself, never a scaled copy of it.
        EXPECT_EQ(w->pictureBox()->image().constBits(), w->originalPicture().constBits());
        const QImage whole = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QRect where;
        QImage seen = shown(where);
        ASSERT_FALSE(where.isEmpty());
        EXPECT_EQ(firstDifference(seen, whole.copy(where)), "");
        // Scrolled, the part that comes into view is the next part of the same scaled picture.
        w->hScroll()->setValue(w->hScroll()->maximum());
        w->vScroll()->setValue(w->vScroll()->maximum() / 2);
        seen = shown(where);
        EXPECT_EQ(firstDifference(seen, whole.copy(where)), "");
        w->hScroll()->setValue(0);
        w->vScroll()->setValue(0);
        // Saved as shown, the picture is the whole scaled one.
        EXPECT_EQ(firstDifference(w->displayedPicture(), whole), "");
    }
}

// A target stands on a picture point; at every zoom its circle is drawn around that point as shown.
TEST_F(ZoomView, TargetsAreDrawnOnTheirPicturePointsAtEachZoom)
{
    for (int percent : {100, 200, 50}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        zoom(percent);
        EXPECT_DOUBLE_EQ(layer()->scaleX(), percent / 100.0);
        EXPECT_EQ(layer()->size(), w->pictureBox()->size());
    }
    zoom(100);
    w->toolButton(2)->click();
    QTest::mouseClick(layer(), Qt::LeftButton, {}, QPoint(121, 81));
    ASSERT_EQ(appState().LiveTargets, 1);
    const TargetSlot target = w->targets().table().slot(1);
    for (int percent : {100, 200, 50}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        zoom(percent);
        const QSize size(300 * percent / 100, 200 * percent / 100);
        const QImage whole = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QRect where;
        const QImage seen = shown(where);
        // The circle as shown: drawn through its leftmost, rightmost and lowest points around the
        // target's point at this zoom, hollow in the middle.
        auto changedNear = [&](double x, double y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int sx = static_cast<int>(std::floor(x)) + dx - where.x();
                    const int sy = static_cast<int>(std::floor(y)) + dy - where.y();
                    if (sx >= 0 && sy >= 0 && sx < seen.width() && sy < seen.height() &&
                        (seen.pixel(sx, sy) & 0xffffffu) != (whole.pixel(sx + where.x(), sy + where.y()) & 0xffffffu))
                        return true;
                }
            return false;
        };
        const double scale = percent / 100.0;
        const double cx = target.centreX() * scale, cy = target.centreY() * scale, r = target.size * scale / 2;
        EXPECT_TRUE(changedNear(cx - r, cy));
        EXPECT_TRUE(changedNear(cx + r - 1, cy));
        EXPECT_TRUE(changedNear(cx, cy + r - 1));
        EXPECT_FALSE(changedNear(cx, cy));
    }
}
