#include "ui/base/caption_drag.h"

#include "ui/base/window_registry.h"

#include <QMouseEvent>
#include <QWidget>

namespace tintara {

namespace {
CaptionDrag::HandOver handOverHook = nullptr;
} // namespace

void CaptionDrag::setHandOver(HandOver handOver) { handOverHook = handOver; }

CaptionDrag::CaptionDrag(QWidget* surface) : QObject(surface), surface_(surface) {}

void CaptionDrag::install(QWidget* surface)
{
    if (surface)
        surface->installEventFilter(new CaptionDrag(surface));
}

bool CaptionDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != surface_)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    QWidget* window = surface_->window();
    const QPoint pointer = mouse->globalPosition().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        dragging_ = true;
        offset_ = pointer - window->frameGeometry().topLeft();
        start_ = window->pos();
        handedOver_ = handOverHook ? handOverHook(window) : DragFormByCaption(window);
        return true;
    case QEvent::MouseMove:
        if (!dragging_)
            return false;
        // A window system that took the move keeps the pointer to itself until the button is
        // let go, and a release it swallowed shows here as a move without the button.
        if (!mouse->buttons().testFlag(Qt::LeftButton)) {
            dragging_ = false;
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
        dragging_ = false;
        return true;
    }
}

} // namespace tintara
