#include "ui/base/caption_drag.h"

#include "ui/base/window_registry.h"

#include <QMouseEvent>
#include <QWidget>

namespace tintara {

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
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* window = surface_->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (DragFormByCaption(window))
            return true;
        dragging_ = true;
        offset_ = mouse->globalPosition().toPoint() - window->frameGeometry().topLeft();
        return true;
    case QEvent::MouseMove:
        if (!dragging_)
            return false;
        window->move(mouse->globalPosition().toPoint() - offset_);
        return true;
    case QEvent::MouseButtonRelease:
        if (!dragging_)
            return false;
        dragging_ = false;
        return true;
    default:
        return false;
    }
}

} // namespace tintara
