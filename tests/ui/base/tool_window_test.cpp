#include "ui/base/caption_drag.h"
#include "ui/base/window_registry.h"
#include "ui/base/tool_window.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tintara;

namespace {

class CountingWindow : public ToolWindow {
public:
    using ToolWindow::ToolWindow;
    int saves = 0;
    int unloads = 0;

protected:
    void saveSettings() override { ++saves; }
    void formUnload() override { ++unloads; }
};

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

TEST(ToolWindow, HasTheCommonLookAndIsFoundByItsKey)
{
    QPointer<CountingWindow> w = new CountingWindow("frmZoom", "Zoom");
    EXPECT_EQ(w->windowTitle(), QString("Tintara, Zoom"));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(w->minimiseButton()->toolTip(), QString("Minimize"));
    EXPECT_EQ(w->closeButton()->toolTip(), QString("Exit"));
    EXPECT_EQ(w->titleLabel()->text(), QString("Zoom"));
    EXPECT_TRUE(IsWindowOpen("frmZoom"));
    EXPECT_EQ(FindWindowByKey("frmZoom"), w.data());
    EXPECT_FALSE(IsWindowOpen("frmRandom"));
    EXPECT_FALSE(IsWindowOpen("noSuchKey"));
    ShowWindowByKey("frmRandom", kSwShow); // not open: nothing happens
    ShowWindowByKey("noSuchKey", kSwHide);

    w->load();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w->closeButton()->click();
    EXPECT_EQ(w->saves, 1);
    EXPECT_EQ(w->unloads, 1);
    EXPECT_FALSE(IsWindowOpen("frmZoom")); // unloaded at once, deleted later
    flushDeletes();
    EXPECT_TRUE(w.isNull());
}

TEST(ToolWindow, EscAndMinimizeSaveThenMinimise)
{
    auto* w = new CountingWindow("frmDiametr", "Diameter");
    w->load();
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_EQ(w->saves, 1);
    EXPECT_TRUE(w->isMinimized());
    w->showNormal();
    w->minimiseButton()->click();
    EXPECT_EQ(w->saves, 2);
    EXPECT_TRUE(w->isMinimized());
    w->unload();
    flushDeletes();
}

TEST(ToolWindow, ShowToolWindowsReachesEveryToolWindowButNotTheMainWindow)
{
    QWidget main;
    main.setWindowTitle("Tintara");
    RegisterWindow(&main);
    main.show();
    auto* colour = new CountingWindow("objColor", "Sort methods");
    auto* auto1 = new CountingWindow("frmAutoDetect", "Autodetect");
    auto* auto2 = new CountingWindow("frmAutoDetect", "Autodetect");
    auto* zoom = new CountingWindow("frmZoom", "Zoom");
    for (ToolWindow* w : {static_cast<ToolWindow*>(colour), static_cast<ToolWindow*>(auto1),
                          static_cast<ToolWindow*>(auto2), static_cast<ToolWindow*>(zoom)})
        w->load();
    zoom->showMinimized();

    ShowToolWindows(kSwHide);
    for (QWidget* w : {static_cast<QWidget*>(colour), static_cast<QWidget*>(auto1), static_cast<QWidget*>(auto2),
                       static_cast<QWidget*>(zoom)})
        EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
    EXPECT_TRUE(main.isVisible());

    ShowToolWindows(kSwShow);
    EXPECT_TRUE(colour->isVisible());
    EXPECT_TRUE(auto1->isVisible());
    EXPECT_TRUE(auto2->isVisible());
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_TRUE(zoom->isMinimized()); // comes back in the state it had
    EXPECT_FALSE(colour->isMinimized());

    ShowWindowByKey("objColor", kSwMinimize);
    EXPECT_TRUE(colour->isMinimized());

    for (ToolWindow* w : {static_cast<ToolWindow*>(colour), static_cast<ToolWindow*>(auto1),
                          static_cast<ToolWindow*>(auto2), static_cast<ToolWindow*>(zoom)})
        w->unload();
    flushDeletes();
    UnregisterWindow(&main);
}

TEST(ToolWindow, TopMostCanBeTakenAwayWithoutMovingTheWindow)
{
    auto* w = new CountingWindow("frmRandom", "Random");
    w->load();
    w->move(40, 50);
    const QPoint at = w->pos();
    SetTopMost(w, false);
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w->pos(), at);
    EXPECT_TRUE(w->isVisible());
    SetTopMost(w, true);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    w->unload();
    flushDeletes();
}

// Dragging by the title strip where the window system cannot move the window (offscreen) and
// where it accepts the request and leaves the window where it was (openbox): the window follows
// the pointer by the distance moved and stops with the button. Other events pass the drag
// untouched.
class TitleStripDrag : public ::testing::TestWithParam<CaptionDrag::HandOver> {
protected:
    void TearDown() override { CaptionDrag::setHandOver(nullptr); }
};

INSTANTIATE_TEST_SUITE_P(WindowSystems, TitleStripDrag,
                         ::testing::Values(CaptionDrag::HandOver(nullptr),
                                           CaptionDrag::HandOver([](QWidget*) { return true; })));

TEST_P(TitleStripDrag, MovesTheWindow)
{
    CaptionDrag::setHandOver(GetParam());
    auto* w = new CountingWindow("frmZoom", "Zoom");
    w->load();
    w->move(100, 100);
    QWidget* strip = w->titleLabel();
    const QPoint grip(5, 5);
    const QPoint start = strip->mapToGlobal(grip);
    auto send = [strip](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, strip->mapFromGlobal(global), global, button, held, Qt::NoModifier);
        return QApplication::sendEvent(strip, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 3; ++step)
        send(QEvent::MouseMove, start + QPoint(10 * step, 5 * step), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(30, 15), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w->pos(), QPoint(130, 115));

    // After the release, and with the right button, moving the pointer moves nothing.
    send(QEvent::MouseMove, start + QPoint(80, 80), Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, start + QPoint(50, 50), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(w->pos(), QPoint(130, 115));

    QEvent enter(QEvent::Enter);
    QEvent polish(QEvent::StyleChange);
    QApplication::sendEvent(strip, &enter);
    QApplication::sendEvent(strip, &polish);
    EXPECT_EQ(w->pos(), QPoint(130, 115));
    w->unload();
    flushDeletes();
}

// A plain click (press and release without a move, or with a tremble below the drag distance) on
// any surface that drags the window neither moves it nor hands it to the window system, which
// would otherwise keep the window on the pointer until the next click and swallow that click.
TEST(CaptionDrag, APlainClickNeverMovesTheWindowNorHoldsTheNextClick)
{
    static int handOvers = 0;
    handOvers = 0;
    CaptionDrag::setHandOver([](QWidget*) {
        ++handOvers;
        return true; // as openbox answers
    });
    auto* w = new CountingWindow("frmCalculate", "Calculate");
    w->load();
    QWidget other;
    auto* button = new QPushButton("Next", &other);
    other.show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    const struct {
        const char* name;
        QWidget* surface;
        QPoint tremble;
    } cases[] = {
        {"title label", w->titleLabel(), QPoint()},
        {"title strip", w->titleLabel()->parentWidget(), QPoint()},
        {"body", w->body(), QPoint()},
        {"window", w, QPoint()},
        {"body, trembling", w->body(), QPoint(2, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w->move(200, 150);
        const QPoint at = w->pos();
        const QPoint grip(4, 4);
        QTest::mousePress(c.surface, Qt::LeftButton, Qt::NoModifier, grip);
        if (!c.tremble.isNull()) {
            QMouseEvent move(QEvent::MouseMove, QPointF(grip + c.tremble), QPointF(c.surface->mapToGlobal(grip + c.tremble)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c.surface, &move);
        }
        QTest::mouseRelease(c.surface, Qt::LeftButton, Qt::NoModifier, grip + c.tremble);
        EXPECT_EQ(handOvers, 0);
        EXPECT_EQ(w->pos(), at);
        EXPECT_FALSE(CaptionDrag::inProgress());
        // The pointer moving on afterwards takes nothing along, and the next click lands.
        QMouseEvent wander(QEvent::MouseMove, QPointF(60, 60), QPointF(c.surface->mapToGlobal(QPoint(60, 60))),
                           Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(c.surface, &wander);
        EXPECT_EQ(w->pos(), at);
        const int before = clicks;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, before + 1);
    }
    CaptionDrag::setHandOver(nullptr);
    w->unload();
    flushDeletes();
}
