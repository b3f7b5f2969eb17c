#include "ui/base/on_screen_guard.h"

#include "core/main_window/frame_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace tintara {

namespace {

bool framed(const QWidget* w)
{
    if (!w->isWindow() || w->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    const Qt::WindowType type = w->windowType();
    // Dialogs that stay above the tool windows are tool windows with a title bar.
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

FrameMargins marginsOf(const QWidget* w)
{
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The desktop's frame of the window; before the desktop has framed it, that of another framed
// window of the program, or a usual title bar.
FrameMargins frameOf(const QWidget* window)
{
    const FrameMargins own = marginsOf(window);
    if (own.top > 0)
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && framed(other)) {
            const FrameMargins m = marginsOf(other);
            if (m.top > 0)
                return m;
        }
    return {1, 28, 1, 1};
}

} // namespace

void FitOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect a = screen->availableGeometry();
    const QRect g = window->geometry();
    const WindowRect fitted = FitFramedWindow({g.x(), g.y(), g.width(), g.height()}, frameOf(window),
                                              {a.x(), a.y(), a.width(), a.height()});
    if (fitted.width != g.width() || fitted.height != g.height())
        window->resize(fitted.width, fitted.height);
    if (fitted.left != g.x() || fitted.top != g.y())
        window->move(fitted.left, fitted.top);
}

bool OnScreenGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // After the window's own show handling, which places a dialog over its parent.
        if (framed(w))
            QTimer::singleShot(0, w, [w] { FitOnScreen(w); });
    }
    return false;
}

void InstallOnScreenGuard()
{
    static OnScreenGuard* guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new OnScreenGuard(qApp);
    qApp->installEventFilter(guard);
}

} // namespace tintara
