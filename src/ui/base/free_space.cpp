#include "ui/base/free_space.h"

#include "core/main_window/free_space_placement.h"
#include "ui/base/window_registry.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace tintara {

namespace {

// The dynamic property of a window that holds its marked title strip.
constexpr char kTitleStripProperty[] = "tintaraTitleStrip";

std::vector<QPointer<QWidget>>& keptSurfaces()
{
    static std::vector<QPointer<QWidget>> surfaces;
    return surfaces;
}

std::vector<QPointer<QWidget>>& workSurfaces()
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

// The frame a framed window that has not been shown yet will get. It has no frame to measure, so
// it borrows the frame of the main window, which every framed window of the program shares.
QMargins expectedFrame(const QWidget* window)
{
    if (window->isVisible() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (const QWidget* main = FindWindowByKey("objLumiview"); showing(main) && main != window) {
        const QRect outer = main->frameGeometry(), inner = main->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    }
    return {};
}

// The window's outer rectangle on the screen.
QRect outerRect(const QWidget* window)
{
    if (window->isVisible() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return window->frameGeometry();
    return QRect(window->pos(), window->size().grownBy(expectedFrame(window)));
}

// Puts a framed window that was placed before it was shown where it was placed, once the window
// system has framed it. Until then the window has no frame that Qt knows of, and some window
// systems (X11 window managers) take the point given for the window's inside: the frame would
// open above and left of its place, over whatever that place kept clear of.
class FramePlacer : public QObject {
public:
    static void keep(QWidget* window, QPoint outer)
    {
        auto* placer = static_cast<FramePlacer*>(window->property(kProperty).value<QObject*>());
        if (!placer) {
            placer = new FramePlacer(window);
            window->setProperty(kProperty, QVariant::fromValue<QObject*>(placer));
        }
        placer->outer_ = outer;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // A window system that never frames the window leaves nothing to correct.
            QTimer::singleShot(2000, this, &QObject::deleteLater);
            QTimer::singleShot(0, this, &FramePlacer::correct);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            QTimer::singleShot(0, this, &FramePlacer::correct);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr const char* kProperty = "tintaraFramePlacer";

    explicit FramePlacer(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }
    ~FramePlacer() override { window_->setProperty(kProperty, QVariant()); }

    void correct()
    {
        if (!window_->isVisible())
            return;
        const QRect frame = window_->frameGeometry();
        if (frame == window_->geometry()) {
            // Not framed yet: the window system tells the frame a little after it shows the window.
            QTimer::singleShot(50, this, &FramePlacer::correct);
            return;
        }
        if (frame.topLeft() != outer_)
            window_->move(outer_);
        deleteLater();
    }

    QWidget* window_;
    QPoint outer_;
};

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
    if (!window->isVisible() && !window->windowFlags().testFlag(Qt::FramelessWindowHint))
        FramePlacer::keep(window, QPoint(place.left, place.top));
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

void KeepInView(QWidget* surface)
{
    auto& surfaces = workSurfaces();
    std::erase_if(surfaces, [](const QPointer<QWidget>& s) { return s.isNull(); });
    if (surface)
        surfaces.emplace_back(surface);
}

QList<QRect> WorkAreas()
{
    QList<QRect> areas;
    for (const QPointer<QWidget>& surface : workSurfaces()) {
        if (!surface || !surface->isVisible() || !showing(surface->window()))
            continue;
        // What the scrolled view shows of it, not the whole of a picture larger than the view.
        const QRect seen = surface->visibleRegion().boundingRect();
        if (!seen.isEmpty())
            areas.append(QRect(surface->mapToGlobal(seen.topLeft()), seen.size()));
    }
    return areas;
}

void MoveToFreeSpace(QWidget* window, const QList<QWidget*>& ignored)
{
    if (!window)
        return;
    FreeSpaceRequest request = requestFor(window);
    // A window's own work is no obstacle to it.
    const bool ownsWork = std::any_of(workSurfaces().begin(), workSurfaces().end(),
                                      [window](const QPointer<QWidget>& s) { return s && s->window() == window; });
    if (!ownsWork)
        for (const QRect& r : WorkAreas())
            request.work.push_back(toRect(r));
    // The main window's picture scrolls: a tool window goes over it before another tool.
    const QWidget* main = FindWindowByKey("objLumiview");
    for (QWidget* other : RegisteredWindows())
        if (other != window && showing(other) && !ignored.contains(other))
            (other == main ? request.background : request.shown).push_back(toRect(other->frameGeometry()));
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

void MarkTitleStrip(QWidget* window, QWidget* strip)
{
    if (window)
        window->setProperty(kTitleStripProperty, QVariant::fromValue(QPointer<QWidget>(strip)));
}

QRect TitleStripOf(const QWidget* window)
{
    if (!window)
        return {};
    const QRect frame = window->frameGeometry();
    if (const QWidget* strip = window->property(kTitleStripProperty).value<QPointer<QWidget>>()) {
        const int bottom = strip->mapToGlobal(QPoint(0, strip->height())).y();
        return QRect(frame.left(), frame.top(), frame.width(), std::max(0, bottom - frame.top()));
    }
    return QRect(frame.left(), frame.top(), frame.width(), std::max(0, window->geometry().top() - frame.top()));
}

void KeepDraggedWindowReachable(QWidget* window)
{
    if (!showing(window))
        return;
    FreeSpaceRequest request = requestFor(window);
    request.minHeight = 0;
    if (const int strip = TitleStripOf(window).height(); strip > 0)
        request.area.height += std::max(0, request.wanted.height - strip);
    moveTo(window, request);
}

void KeepGrownWindowClear(QWidget* window, const QList<QWidget*>& ignored)
{
    if (!showing(window))
        return;
    // The grown window stays where the user has it unless it would leave the screen or cover
    // the tool buttons; a window whose title strip it now covers moves off it instead.
    FreeSpaceRequest request = requestFor(window);
    request.minHeight = 0; // it grew to show what it holds
    moveTo(window, request);
    const QRect grown = window->frameGeometry();
    for (QWidget* other : RegisteredWindows())
        if (other != window && showing(other) && !ignored.contains(other) && !keepsClear(other) &&
            other != FindWindowByKey("objLumiview"))
            if (const QRect strip = TitleStripOf(other); !strip.isEmpty() && strip.intersects(grown))
                MoveToFreeSpace(other);
}

} // namespace tintara
