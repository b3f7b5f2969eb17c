#include "ui/base/window_registry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <optional>
#include <vector>

#ifdef TINTARA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace tintara {

namespace {

constexpr const char* kWindowKeyProperty = "tintaraWindowKey";

std::vector<QPointer<QWidget>>& registry()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

void prune()
{
    auto& r = registry();
    std::erase_if(r, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

void apply(QWidget* window, int command)
{
    switch (command) {
    case kSwHide:
        window->hide();
        break;
    case kSwShow:
        // A hidden window comes back in the state it had, minimised or not.
        if (!window->isVisible())
            window->setVisible(true);
        break;
    case kSwMinimize:
        window->showMinimized();
        break;
    case kSwNormal:
        window->showNormal();
        break;
    default:
        break;
    }
}

} // namespace

void RegisterWindow(QWidget* window)
{
    prune();
    if (!window)
        return;
    for (const auto& w : registry())
        if (w == window)
            return;
    registry().emplace_back(window);
}

void UnregisterWindow(QWidget* window)
{
    std::erase_if(registry(), [window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
}

QList<QWidget*> RegisteredWindows()
{
    prune();
    QList<QWidget*> windows;
    for (const auto& w : registry())
        windows.append(w.data());
    return windows;
}

QList<QWidget*> WindowsWithCaption(const QString& caption)
{
    prune();
    QList<QWidget*> found;
    if (caption.isEmpty())
        return found;
    for (const auto& w : registry())
        if (w->windowTitle() == caption)
            found.append(w.data());
    return found;
}

QWidget* FindWindowByKey(std::string_view key)
{
    prune();
    const QString caption = QString::fromStdString(WindowCaption(key));
    if (caption.isEmpty())
        return nullptr;
    const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    for (const auto& w : registry())
        if (w->windowTitle() == caption || w->property(kWindowKeyProperty).toString() == name)
            return w.data();
    return nullptr;
}

void SetWindowKey(QWidget* window, std::string_view key)
{
    if (window)
        window->setProperty(kWindowKeyProperty, QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
}

bool IsWindowOpen(std::string_view key) { return FindWindowByKey(key) != nullptr; }

void ShowWindowByKey(std::string_view key, int command, QWidget* window)
{
    if (!window)
        window = FindWindowByKey(key);
    if (window)
        apply(window, command);
}

void ShowToolWindows(int command)
{
    for (const char* key : kToolWindowKeys)
        ShowWindowByKey(key, command);
    prune();
    const auto windows = registry();
    for (const auto& w : windows)
        if (w && (w->objectName() == kAutoDetectName || w->objectName() == kHelpWindowName))
            apply(w.data(), command);
}

namespace {

#ifdef TINTARA_HAVE_XCB
// The window manager's active window, 0 for none; nullopt where there is no X11 window manager
// that tells it.
std::optional<xcb_window_t> x11ActiveWindow()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    static xcb_atom_t activeAtom = XCB_ATOM_NONE;
    if (activeAtom == XCB_ATOM_NONE) {
        const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
        if (!atom)
            return std::nullopt;
        activeAtom = atom->atom;
        free(atom);
        if (activeAtom == XCB_ATOM_NONE)
            return std::nullopt;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screen->root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<xcb_window_t> active;
    if (reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        active = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    free(reply);
    return active;
}
#endif

} // namespace

Foreground ProgramForeground()
{
#ifdef TINTARA_HAVE_XCB
    if (const std::optional<xcb_window_t> active = x11ActiveWindow()) {
        if (*active == 0)
            return Foreground::Nobody;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (const QWindow* handle = w->windowHandle(); handle && handle->handle() && handle->winId() == *active)
                return Foreground::Program;
        // The window manager may name the frame it put around a window of the program.
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            return Foreground::Program;
        return Foreground::Other;
    }
#endif
    return QGuiApplication::applicationState() == Qt::ApplicationActive ? Foreground::Program : Foreground::Other;
}

QString GetCaptionOf(const QWidget* window) { return window ? window->windowTitle() : QString(); }

QString ForegroundCaption(bool topLevel)
{
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return {};
    if (topLevel)
        while (window->parentWidget())
            window = window->parentWidget()->window();
    return GetCaptionOf(window);
}

void SetTopMost(QWidget* window, bool topMost)
{
    if (!window)
        return;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topMost)
        return;
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    window->setGeometry(geometry);
    if (visible)
        window->show();
}

bool DragWindowByCaption(QWidget* window)
{
    if (!window)
        return false;
    QWidget* top = window->window();
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWindow* handle = top->windowHandle();
    return handle && handle->startSystemMove();
}

ActivationReturn::ActivationReturn() : cause_(QApplication::activeWindow()) {}

ActivationReturn::~ActivationReturn()
{
    auto usable = [](const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); };
    QWidget* target = cause_.data();
    if (!usable(target))
        target = FindWindowByKey("objLumiview");
    if (!usable(target))
        return;
    // A box still open under this one keeps the focus.
    if (QApplication::activeModalWidget())
        return;
    target->activateWindow();
}

} // namespace tintara
