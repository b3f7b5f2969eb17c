#pragma once
// The targets drawn over the displayed picture: circles with their numbers, result marks, the
// cross-hair, the selection box and the white-balance marker. It lies on the displayed picture,
// draws the targets (which stand on the picture at full size) at the zoom shown, and hands its
// mouse events to the target editor in full-size picture pixels.
#include "core/targets/target_editor.h"

#include <QWidget>

namespace tintara {

class TargetLayer : public QWidget {
    Q_OBJECT
public:
    explicit TargetLayer(TargetEditor& editor, QWidget* parent = nullptr);
    ~TargetLayer() override;

    TargetEditor& editor() { return editor_; }

    // Displayed pixels per picture pixel, across and down (1 at 100 %).
    void setScale(double x, double y);
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    // A point of the layer in picture pixels, and back.
    QPointF toPicture(const QPointF& shown) const { return {shown.x() / scaleX_, shown.y() / scaleY_}; }
    QPointF toShown(double x, double y) const { return {x * scaleX_, y * scaleY_}; }

    // Height of a number label in the small font, pixels.
    int labelHeight() const;

signals:
    // A selection gesture ended: the selected area should be copied into the selection buffer.
    void selectionReleased();
    // The readout under the pointer changed: target number and position.
    void pointerMoved(int target, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updatePointer();

    TargetEditor& editor_;
    QFont numberFont_;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
};

} // namespace tintara
