#include "ui/base/caption_drag.h"

#include "ui/base/free_space.h"
#include "ui/base/window_registry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace tintara {

namespace {
CaptionDrag::HandOver handOverHook = nullptr;
// The drag under way; one at a time, as there is one pointer.
QPointer<CaptionDrag> current;
} // namespace

void CaptionDrag::setHandOver(HandOver handOver) { handOverHook = handOver; }

bool CaptionDrag::inProgress() { return current && current->pressed_; }

CaptionDrag::CaptionDrag(QWidget* surface) : QObject(surface), surface_(surface)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &CaptionDrag::applicationStateChanged);
}

void CaptionDrag::install(QWidget* surface)
{
    if (surface)
        surface->installEventFilter(new CaptionDrag(surface));
}

void CaptionDrag::press()
{
    if (current && current != this)
        current->finish();
    current = this;
    pressed_ = true;
    moving_ = false;
    handedOver_ = false;
    leftProgram_ = false;
}

void CaptionDrag::startMoving()
{
    moving_ = true;
    QWidget* window = surface_->window();
    start_ = window->pos();
    handedOver_ = handOverHook ? handOverHook(window) : DragWindowByCaption(window);
}

void CaptionDrag::finish()
{
    if (!pressed_)
        return;
    const bool moved = moving_;
    pressed_ = false;
    moving_ = false;
    handedOver_ = false;
    leftProgram_ = false;
    if (current == this)
        current = nullptr;
    // A window that was only clicked stays exactly where it is. A moved one keeps its title strip
    // on the screen, wherever the pointer let go of it, to be dragged again, and leaves the menu
    // and the tool buttons usable.
    QWidget* window = surface_->window();
    if (moved && window->isVisible() && !window->isMinimized())
        KeepDraggedWindowReachable(window);
}

void CaptionDrag::applicationStateChanged(Qt::ApplicationState state)
{
    if (!moving_ || !handedOver_)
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
        press();
        pressedAt_ = pointer;
        offset_ = pointer - window->frameGeometry().topLeft();
        return true;
    case QEvent::MouseMove:
        if (!pressed_)
            return false;
        // A window system that took the move keeps the pointer to itself until the button is
        // let go, and a release it swallowed shows here as a move without the button.
        if (!mouse->buttons().testFlag(Qt::LeftButton)) {
            finish();
            return false;
        }
        if (!moving_) {
            // A hand that trembles while it clicks does not move the window.
            if ((pointer - pressedAt_).manhattanLength() < QApplication::startDragDistance())
                return true;
            startMoving();
        }
        // Some window managers accept the request and then do nothing: the pointer still
        // reaches the window and the window has not moved, so it follows the pointer itself.
        if (handedOver_ && window->pos() != start_)
            return true;
        window->move(pointer - offset_);
        start_ = window->pos();
        return true;
    default:
        if (!pressed_)
            return false;
        finish();
        return true;
    }
}

} // namespace tintara
