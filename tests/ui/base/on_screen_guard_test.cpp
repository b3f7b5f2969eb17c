#include "ui/base/on_screen_guard.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tintara;

// A dialog opened over a borderless tool window at the top of the screen comes down until its
// title bar is on the screen; one that opens on the screen stays where it opened, and the
// borderless tool windows, which place themselves, are left alone.
TEST(OnScreenGuard, DialogsOpenWithTheirTitleBarOnTheScreen)
{
    InstallOnScreenGuard();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget tool(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    tool.setGeometry(area.left() + 10, area.top(), 200, 100);
    tool.show();
    EXPECT_EQ(tool.pos(), QPoint(area.left() + 10, area.top()));

    // The setup-file dialog is a tool window with a title bar, above the other tool windows.
    QDialog over(&tool, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    over.setGeometry(area.left() + 10, area.top() - 40, 240, 180);
    over.show();
    QCoreApplication::processEvents();
    EXPECT_GE(over.frameGeometry().top(), area.top()) << "the title bar on the screen";
    EXPECT_GT(over.geometry().top(), area.top() - 40);
    EXPECT_GE(over.frameGeometry().left(), area.left());
    EXPECT_LE(over.geometry().left(), area.left() + 12) << "across, it stays near where it was";
    EXPECT_EQ(over.size(), QSize(240, 180));
    over.hide();

    QDialog inside;
    const QPoint place(area.left() + 50, area.top() + 100);
    inside.setGeometry(QRect(place, QSize(200, 150)));
    inside.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(inside.geometry().topLeft(), place);
}
