#pragma once
// A rectangle dragged on the picture, for the Stains window's picks: once armed, the next press,
// drag and release over the targets' layer draws a rubber band and hands back the rectangle in
// picture pixels at full size, whatever the zoom. Those mouse events go to nobody else, so a pick
// never moves or adds a target. Esc, or a click without a drag, gives up.
#include "core/targets/selection_rect.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QRubberBand;

namespace tintara {

class TargetLayer;

class RectanglePicker : public QObject {
    Q_OBJECT
public:
    explicit RectanglePicker(QObject* parent = nullptr);

    // The next rectangle dragged on layer goes to picked (not at all when the pick is given up).
    // The picture takes the keyboard, so that Esc there gives the pick up.
    void arm(TargetLayer* layer, std::function<void(const PixelRect&)> picked);
    bool armed() const { return layer_ != nullptr; }
    // Gives the pick up.
    void disarm();

signals:
    // The pick is over: a rectangle was dragged (picked), or it was given up. Sent before the
    // rectangle is handed on.
    void ended(bool picked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(bool picked);
    void release();

    QPointer<TargetLayer> layer_;
    std::function<void(const PixelRect&)> picked_;
    QRubberBand* band_ = nullptr;
    QPoint start_;
    bool dragging_ = false;
};

} // namespace tintara
