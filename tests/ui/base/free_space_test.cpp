#include "ui/base/free_space.h"
#include "ui/base/tool_window.h"
#include "ui/base/window_registry.h"

#include <QApplication>
#include <QGuiApplication>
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
