#include "ui/base/caption_drag.h"
#include "ui/base/free_space.h"
#include "ui/base/tool_window.h"
#include "ui/base/window_registry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>

using namespace tintara;

namespace {

// A tool window whose own rule puts it at a fixed place, as the windows' rules do.
class PlacedWindow : public ToolWindow {
public:
    PlacedWindow(const char* key, QPoint wanted) : ToolWindow(key, "Tool"), wanted_(wanted)
    {
        body()->setFixedSize(140, 80);
    }

protected:
    void placeWindow() override
    {
        adjustSize();
        move(wanted_);
    }

private:
    QPoint wanted_;
};

// A main window in the middle of the screen with a menu and a tool strip across its top.
struct FreeSpace : ::testing::Test {
    QWidget main;
    QWidget* menu = nullptr;
    QWidget* strip = nullptr;
    QRect screen;

    void SetUp() override
    {
        screen = QGuiApplication::primaryScreen()->availableGeometry();
        main.setWindowTitle("Tintara");
        main.setGeometry(screen.x() + 250, screen.y() + 150, 300, 260);
        menu = new QWidget(&main);
        menu->setGeometry(0, 0, 300, 20);
        strip = new QWidget(&main);
        strip->setGeometry(100, 20, 200, 30);
        KeepClear(menu);
        KeepClear(strip);
        RegisterWindow(&main);
        main.show();
    }
    void TearDown() override
    {
        UnregisterWindow(&main);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool overKept(const QWidget* w) const
    {
        for (const QRect& r : KeptClearAreas())
            if (r.intersects(w->frameGeometry()))
                return true;
        return false;
    }
};

} // namespace

TEST_F(FreeSpace, MenuAndToolStripAreKeptClearWithTheTitleBar)
{
    const QList<QRect> kept = KeptClearAreas();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].top(), main.frameGeometry().top()); // the menu takes the title bar along
    EXPECT_EQ(kept[0].width(), main.frameGeometry().width());
    EXPECT_EQ(kept[1], QRect(main.mapToGlobal(QPoint(100, 20)), QSize(200, 30)));
    main.showMinimized();
    EXPECT_TRUE(KeptClearAreas().isEmpty()); // a minimised main window keeps nothing clear
}

TEST_F(FreeSpace, ToolWindowsOpenBesideTheMainWindowAndEachOther)
{
    const QPoint onStrip = main.mapToGlobal(QPoint(120, 25));
    auto* first = new PlacedWindow("frmZoom", onStrip);
    first->load();
    EXPECT_FALSE(overKept(first));
    EXPECT_FALSE(first->frameGeometry().intersects(main.frameGeometry()));
    EXPECT_TRUE(screen.contains(first->frameGeometry()));

    auto* second = new PlacedWindow("frmRandom", onStrip);
    second->load();
    EXPECT_FALSE(overKept(second));
    EXPECT_FALSE(second->frameGeometry().intersects(first->frameGeometry()));
    EXPECT_FALSE(second->frameGeometry().intersects(main.frameGeometry()));

    // Free where its rule put it: it stays there.
    auto* third = new PlacedWindow("frmDiametr", screen.topLeft() + QPoint(2, 2));
    third->load();
    EXPECT_EQ(third->pos(), screen.topLeft() + QPoint(2, 2));

    for (ToolWindow* w : {static_cast<ToolWindow*>(first), static_cast<ToolWindow*>(second),
                          static_cast<ToolWindow*>(third)})
        w->unload();
}

TEST_F(FreeSpace, RestoredWindowsKeepTheirPlaceUnlessOverTheMenuOrOffScreen)
{
    auto* w = new PlacedWindow("frmZoom", screen.topLeft());
    w->load();
    // Over the picture area of the main window, put there by the user: kept.
    const QPoint overPicture = main.mapToGlobal(QPoint(20, 120));
    w->move(overPicture);
    KeepOnScreenAndClear(w);
    EXPECT_EQ(w->pos(), overPicture);
    // The main window moved under it: it leaves the tool strip and goes no further than needed.
    w->move(main.mapToGlobal(QPoint(120, 30)));
    KeepOnScreenAndClear(w);
    EXPECT_FALSE(overKept(w));
    EXPECT_LE((w->pos() - main.mapToGlobal(QPoint(120, 30))).manhattanLength(), 160);
    MoveOffKeptAreas(); // nothing left to move
    EXPECT_FALSE(overKept(w));
    // Half off the screen: back on it.
    w->move(screen.right() - 20, screen.bottom() - 20);
    KeepOnScreenAndClear(w);
    EXPECT_TRUE(screen.contains(w->frameGeometry()));
    // Moved over the menu by a moving main window: MoveOffKeptAreas takes it off.
    w->move(main.frameGeometry().topLeft());
    MoveOffKeptAreas();
    EXPECT_FALSE(overKept(w));
    w->unload();
}

// However a drag by the title strip ends, and whoever moved the window (the program following
// the pointer, or a window system that took the move and kept the release to itself), the window
// is left with its title strip on the screen, to be dragged again, and clear of the menu and the
// tool buttons: a drop that keeps to both stays exactly where it was dropped, even with the rest
// of the window past the bottom edge.
TEST_F(FreeSpace, DraggedWindowsEndOnTheScreenAndOffTheMenu)
{
    struct Drop {
        const char* name;
        QPoint by;      // from the window's start to where the pointer lets go
        bool exact;     // the window stays where it was dropped
    };
    auto* w = new PlacedWindow("frmZoom", screen.topLeft());
    w->load();
    const QPoint home(screen.x() + 10, main.frameGeometry().bottom() - 100);
    const Drop drops[] = {
        {"over the picture", main.mapToGlobal(QPoint(20, 120)) - home, true},
        {"strip above the screen", QPoint(0, screen.y() - 40 - home.y()), false},
        {"over the menu", main.mapToGlobal(QPoint(10, 5)) - home, false},
        {"over the tool buttons", main.mapToGlobal(QPoint(150, 30)) - home, false},
        {"past the right edge", QPoint(screen.right() - 30 - home.x(), 0), false},
        {"body past the bottom edge", QPoint(0, screen.bottom() - 30 - home.y()), true},
        {"strip past the bottom edge", QPoint(0, screen.bottom() - 5 - home.y()), false},
    };
    auto send = [w](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* strip = w->titleLabel();
        QMouseEvent event(type, strip->mapFromGlobal(global), global, button, held, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    };
    for (const bool windowSystemMoves : {false, true}) {
        CaptionDrag::setHandOver(windowSystemMoves ? CaptionDrag::HandOver([](QWidget*) { return true; }) : nullptr);
        for (const Drop& drop : drops) {
            SCOPED_TRACE(std::string(drop.name) + (windowSystemMoves ? ", moved by the window system" : ""));
            w->move(home);
            const QPoint start = w->titleLabel()->mapToGlobal(QPoint(5, 5));
            send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
            EXPECT_TRUE(CaptionDrag::inProgress());
            if (windowSystemMoves) {
                // The window goes to the window system once the pointer has moved with the button
                // held; it holds the keyboard while it moves the window, and gives it back after.
                send(QEvent::MouseMove, start + QPoint(12, 0), Qt::NoButton, Qt::LeftButton);
                emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
                w->move(home + drop.by);
                EXPECT_TRUE(CaptionDrag::inProgress());
                emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
            } else {
                for (int step = 1; step <= 4; ++step)
                    send(QEvent::MouseMove, start + drop.by * step / 4, Qt::NoButton, Qt::LeftButton);
                send(QEvent::MouseButtonRelease, start + drop.by, Qt::LeftButton, Qt::NoButton);
            }
            EXPECT_FALSE(CaptionDrag::inProgress());
            EXPECT_TRUE(screen.contains(TitleStripOf(w)));
            EXPECT_FALSE(overKept(w));
            if (drop.exact)
                EXPECT_EQ(w->pos(), home + drop.by);
        }
    }
    CaptionDrag::setHandOver(nullptr);
    w->unload();
}

// A shown tool window that grows (the Sort methods window when a method brings its readers) stays
// on the screen and, where the screen has room, moves as little as needed to leave the other
// windows' title strips free; growing where it covers nothing, it stays.
TEST_F(FreeSpace, GrownWindowsStayOnTheScreenAndOffTitleStrips)
{
    const QPoint left(screen.x() + 5, screen.y() + 5);
    auto* growing = new PlacedWindow("objColor", left);
    auto* below = new PlacedWindow("frmCalculate", left + QPoint(0, 200));
    growing->load();
    below->load();
    growing->move(left);
    below->move(left + QPoint(30, 200));
    ASSERT_FALSE(growing->frameGeometry().intersects(below->frameGeometry()));
    ASSERT_FALSE(overKept(growing));

    // Taller, still clear of the strip below: stays.
    growing->body()->setFixedSize(140, 150);
    growing->adjustSize();
    EXPECT_EQ(growing->pos(), left);
    // Over the strip below: moves off it, as little as it can, and not over the menu.
    growing->body()->setFixedSize(140, 250);
    growing->adjustSize();
    EXPECT_FALSE(growing->frameGeometry().intersects(TitleStripOf(below)));
    EXPECT_TRUE(screen.contains(growing->frameGeometry()));
    EXPECT_FALSE(overKept(growing));
    // Past the bottom of the screen: back on it.
    growing->move(screen.x() + 5, screen.bottom() - growing->frameGeometry().height() - 5);
    growing->body()->setFixedSize(140, 200);
    growing->adjustSize();
    EXPECT_TRUE(screen.contains(growing->frameGeometry()));
    EXPECT_FALSE(overKept(growing));
    growing->unload();
    below->unload();
}

// The picture is the work: a window that finds no room off the main window opens over the main
// window beside the picture rather than over it, and over it only where nothing else is free.
TEST_F(FreeSpace, WindowsOpenBesideThePictureWhereTheScreenHasRoom)
{
    main.setGeometry(screen.adjusted(0, 30, 0, 0));
    auto* picture = new QWidget(&main);
    picture->setGeometry(0, 60, main.width() / 2, main.height() - 80);
    picture->show();
    KeepInView(picture);
    ASSERT_EQ(WorkAreas().size(), 1);
    const QRect work = WorkAreas().front();
    EXPECT_EQ(work, QRect(picture->mapToGlobal(QPoint(0, 0)), picture->size()));

    auto* w = new PlacedWindow("frmCalculate", picture->mapToGlobal(QPoint(40, 40)));
    w->load();
    EXPECT_FALSE(w->frameGeometry().intersects(work));
    EXPECT_FALSE(overKept(w));
    EXPECT_TRUE(screen.contains(w->frameGeometry()));
    w->unload();

    // A picture scrolled in a smaller view counts only as far as it is seen.
    auto* view = new QWidget(&main);
    view->setGeometry(0, 60, 200, 150);
    auto* large = new QWidget(view);
    large->setGeometry(-50, -40, 900, 900);
    view->show();
    KeepInView(large);
    bool found = false;
    for (const QRect& r : WorkAreas())
        found = found || r == QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
    EXPECT_TRUE(found);
}
