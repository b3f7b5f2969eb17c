#pragma once
// The targets drawn over the displayed picture: circles with their numbers, result marks, the
// cross-hair, the selection box and the white-balance marker. It lies on the picture at the
// picture's own scale and hands its mouse events to the target editor.
#include "core/targets/target_editor.h"

#include <QWidget>

namespace tintara {

class TargetLayer : public QWidget {
    Q_OBJECT
public:
    explicit TargetLayer(TargetEditor& editor, QWidget* parent = nullptr);
    ~TargetLayer() override;

    TargetEditor& editor() { return editor_; }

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
};

} // namespace tintara
