#include "ui/base/free_space.h"

#include "core/main_window/free_space_placement.h"
#include "ui/base/window_registry.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace tintara {

namespace {

std::vector<QPointer<QWidget>>& keptSurfaces()
{
    static std::vector<QPointer<QWidget>> surfaces;
    return surfaces;
}

// Whether the window holds a surface kept clear: its own surfaces are no obstacle to it.
bool keepsClear(const QWidget* window)
{
    return std::any_of(keptSurfaces().begin(), keptSurfaces().end(),
                       [window](const QPointer<QWidget>& s) { return s && s->window() == window; });
}

WindowRect toRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

bool showing(const QWidget* window) { return window && window->isVisible() && !window->isMinimized(); }

// The window's outer rectangle on the screen. A framed window that has not been shown yet has
// no frame to measure, so it borrows the frame of the main window, which every framed window of
// the program shares with it.
QRect outerRect(const QWidget* window)
{
    if (window->isVisible() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return window->frameGeometry();
    QMargins frame;
    if (const QWidget* main = FindWindowByKey("objLumiview"); showing(main) && main != window) {
        const QRect outer = main->frameGeometry(), inner = main->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    return QRect(window->pos(), window->size().grownBy(frame));
}

// The screen the window asks to be on: under its wanted centre, else the main window's, else the
// primary one.
QRect availableArea(const QRect& wanted)
{
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        if (const QWidget* main = FindWindowByKey("objLumiview"))
            screen = main->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

void moveTo(QWidget* window, const FreeSpaceRequest& request)
{
    const WindowRect place = PlaceOnFreeSpace(request);
    if (place.height != request.wanted.height)
        window->resize(window->width(), window->height() - (request.wanted.height - place.height));
    if (place.left != request.wanted.left || place.top != request.wanted.top)
        window->move(place.left, place.top);
}

FreeSpaceRequest requestFor(QWidget* window)
{
    FreeSpaceRequest request;
    const QRect outer = outerRect(window);
    request.wanted = toRect(outer);
    // A window the user may resize may also open shorter, to keep clear of the tool buttons.
    if (window->minimumHeight() < window->maximumHeight() && window->minimumHeight() < window->height())
        request.minHeight = window->minimumHeight() + outer.height() - window->height();
    request.area = toRect(availableArea(outer));
    if (!keepsClear(window))
        for (const QRect& r : KeptClearAreas())
            request.kept.push_back(toRect(r));
    return request;
}

} // namespace

void KeepClear(QWidget* surface)
{
    auto& surfaces = keptSurfaces();
    std::erase_if(surfaces, [](const QPointer<QWidget>& s) { return s.isNull(); });
    if (surface)
        surfaces.emplace_back(surface);
}

QList<QRect> KeptClearAreas()
{
    QList<QRect> areas;
    for (const QPointer<QWidget>& surface : keptSurfaces()) {
        if (!surface || surface->isHidden() || !showing(surface->window()))
            continue;
        const QWidget* window = surface->window();
        QRect r(surface->mapToGlobal(QPoint(0, 0)), surface->size());
        if (surface->mapTo(window, QPoint(0, 0)).y() <= 0) {
            const QRect frame = window->frameGeometry();
            r.setTop(frame.top());
            r.setLeft(std::min(r.left(), frame.left()));
            r.setRight(std::max(r.right(), frame.right()));
        }
        areas.append(r);
    }
    return areas;
}

void MoveToFreeSpace(QWidget* window, const QList<QWidget*>& ignored)
{
    if (!window)
        return;
    FreeSpaceRequest request = requestFor(window);
    for (QWidget* other : RegisteredWindows())
        if (other != window && showing(other) && !ignored.contains(other))
            request.shown.push_back(toRect(other->frameGeometry()));
    moveTo(window, request);
}

void MoveOffKeptAreas()
{
    const QList<QRect> kept = KeptClearAreas();
    for (QWidget* window : RegisteredWindows()) {
        if (!showing(window))
            continue;
        if (keepsClear(window))
            continue;
        const QRect outer = window->frameGeometry();
        if (std::any_of(kept.begin(), kept.end(), [&](const QRect& area) { return area.intersects(outer); }))
            MoveToFreeSpace(window);
    }
}

void KeepOnScreenAndClear(QWidget* window)
{
    if (window)
        moveTo(window, requestFor(window));
}

} // namespace tintara
