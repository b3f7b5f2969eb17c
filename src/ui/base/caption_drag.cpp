#include "ui/base/caption_drag.h"

#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

namespace tintara {

namespace {
CaptionDrag::HandOver handOverHook = nullptr;
// The drag under way; one at a time, as there is one pointer.
QPointer<CaptionDrag> current;
} // namespace

void CaptionDrag::setHandOver(HandOver handOver) { handOverHook = handOver; }

bool CaptionDrag::inProgress() { return current && current->dragging_; }

CaptionDrag::CaptionDrag(QWidget* surface) : QObject(surface), surface_(surface)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &CaptionDrag::applicationStateChanged);
}

void CaptionDrag::install(QWidget* surface)
{
    if (surface)
        surface->installEventFilter(new CaptionDrag(surface));
}

void CaptionDrag::begin()
{
    if (current && current != this)
        current->finish();
    current = this;
    dragging_ = true;
    leftProgram_ = false;
}

void CaptionDrag::finish()
{
    if (!dragging_)
        return;
    dragging_ = false;
    leftProgram_ = false;
    if (current == this)
        current = nullptr;
    // Wherever the pointer let go of it, the window keeps its title strip on the screen, to be
    // dragged again, and leaves the menu and the tool buttons usable.
    QWidget* window = surface_->window();
    if (window->isVisible() && !window->isMinimized())
        KeepDraggedWindowReachable(window);
}

void CaptionDrag::applicationStateChanged(Qt::ApplicationState state)
{
    if (!dragging_ || !handedOver_)
        return;
    // The window system gives the keyboard back when it has finished moving the window; the
    // release it kept to itself never reaches the window.
    if (state != Qt::ApplicationActive)
        leftProgram_ = true;
    else if (leftProgram_)
        finish();
}

bool CaptionDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != surface_)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Hide) {
        finish();
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    QWidget* window = surface_->window();
    const QPoint pointer = mouse->globalPosition().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        begin();
        offset_ = pointer - window->frameGeometry().topLeft();
        start_ = window->pos();
        handedOver_ = handOverHook ? handOverHook(window) : DragWindowByCaption(window);
        return true;
    case QEvent::MouseMove:
        if (!dragging_)
            return false;
        // A window system that took the move keeps the pointer to itself until the button is
        // let go, and a release it swallowed shows here as a move without the button.
        if (!mouse->buttons().testFlag(Qt::LeftButton)) {
            finish();
            return false;
        }
        // Some window managers accept the request and then do nothing: the pointer still
        // reaches the window and the window has not moved, so it follows the pointer itself.
        if (handedOver_ && window->pos() != start_)
            return true;
        window->move(pointer - offset_);
        start_ = window->pos();
        return true;
    default:
        if (!dragging_)
            return false;
        finish();
        return true;
    }
}

} // namespace tintara
