#include "ui/stain/rectangle_picker.h"

#include "ui/targets/target_layer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <cmath>

namespace tintara {

RectanglePicker::RectanglePicker(QObject* parent) : QObject(parent) {}

void RectanglePicker::arm(TargetLayer* layer, std::function<void(const PixelRect&)> picked)
{
    // A pick asked for again goes on as one pick.
    release();
    if (!layer)
        return;
    layer_ = layer;
    picked_ = std::move(picked);
    layer->installEventFilter(this);
    layer->setCursor(Qt::CrossCursor);
    layer->setFocus();
}

void RectanglePicker::disarm() { finish(false); }

void RectanglePicker::finish(bool picked)
{
    const bool wasArmed = armed();
    release();
    if (wasArmed)
        emit ended(picked);
}

void RectanglePicker::release()
{
    if (layer_) {
        layer_->removeEventFilter(this);
        layer_->unsetCursor();
    }
    delete band_;
    band_ = nullptr;
    layer_ = nullptr;
    picked_ = nullptr;
    dragging_ = false;
}

bool RectanglePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != layer_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            return true;
        start_ = e->position().toPoint();
        dragging_ = true;
        if (!band_)
            band_ = new QRubberBand(QRubberBand::Rectangle, layer_);
        band_->setGeometry(QRect(start_, QSize(1, 1)));
        band_->show();
        return true;
    }
    case QEvent::MouseMove: {
        if (dragging_ && band_)
            band_->setGeometry(QRect(start_, static_cast<QMouseEvent*>(event)->position().toPoint()).normalized());
        return dragging_;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragging_)
            return true;
        const QRect shown = QRect(start_, static_cast<QMouseEvent*>(event)->position().toPoint()).normalized();
        const QPointF a = layer_->toPicture(shown.topLeft());
        const QPointF b = layer_->toPicture(QPointF(shown.right() + 1, shown.bottom() + 1));
        PixelRect rect;
        rect.left = static_cast<int>(std::floor(a.x()));
        rect.top = static_cast<int>(std::floor(a.y()));
        rect.width = static_cast<int>(std::ceil(b.x())) - rect.left;
        rect.height = static_cast<int>(std::ceil(b.y())) - rect.top;
        const std::function<void(const PixelRect&)> picked = picked_;
        const bool dragged = shown.width() > 1 && shown.height() > 1 && picked;
        finish(dragged);
        if (dragged)
            picked(rect);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            disarm();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace tintara
