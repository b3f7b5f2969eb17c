#pragma once
// The nuclei found, shown over the main window's picture and corrected there. Their outlines are
// drawn in their tier's colour while shown (Show nuclei). While reviewing (Review nuclei) the
// picture's clicks come here instead of to the targets: a click selects the nucleus under it and
// the figures box gives its number, area, optical densities and tier; 0 to 3 give it a tier, N and
// P mark it negative or positive, Delete deletes it; a drag draws a missed nucleus as a circle
// (from its centre), Shift+clicks lay a polygon's corners and Enter closes it. Each correction is
// a step of the program's undo. The corrections live in the stain session as a NucleusEdits list.
#include "core/stain/nucleus_edits.h"

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace tintara {

class TargetLayer;

class NucleusReview : public QWidget {
    Q_OBJECT
public:
    // figuresParent holds the figures box (it stays put while the picture scrolls).
    NucleusReview(TargetLayer& layer, QWidget& figuresParent);

    bool shown() const { return shown_; }
    bool reviewing() const { return reviewing_; }
    // The outlines on or off; kept in the settings.
    void setShown(bool on);
    // Reviewing on or off; reviewing shows the outlines.
    void setReviewing(bool on);

    // The nucleus (index among the nuclei with those added) selected; -1 for none.
    int selected() const { return selected_; }
    // Selects the nucleus at a picture point; false (nothing selected) when none lies there.
    bool selectAt(const QPointF& picturePoint);
    void select(int nucleus);
    // The figures box's text.
    QString figures() const;

    // Corrections of the selected nucleus; false when none is selected (or the tier is its own).
    bool setTier(int tier);
    bool markPositive();
    bool deleteSelected();
    // A nucleus drawn as a polygon or a circle (picture pixels); false with a message otherwise.
    bool addPolygon(const std::vector<std::pair<double, double>>& corners);
    bool addCircle(const QPointF& centre, double radius);

    // Undo and redo of the corrections; targetUndoSteps is how many target changes can be undone
    // now, so that undo takes back the later of a correction and a target change.
    bool canUndo(int targetUndoSteps) const;
    bool canRedo(int targetUndoSteps) const;
    bool undo();
    bool redo();
    // How many target changes could be undone: read when a correction is made.
    std::function<int()> targetUndoSteps;

signals:
    // Shown or reviewing switched, or what can be undone changed.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Step {
        NucleusEdits before;
        int targetSteps = 0;
    };
    void nucleiChanged();
    void rebuildOutlines();
    bool edit(const NucleusEdit& edit);
    void showFigures();

    TargetLayer& layer_;
    QLabel* figuresBox_ = nullptr;
    bool shown_ = false;
    bool reviewing_ = false;
    int selected_ = -1;
    QImage outlines_; // picture-sized: each found nucleus's edge in its tier's colour
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    // A drag drawing a circle, and the corners of a polygon being laid.
    bool pressed_ = false;
    QPointF pressAt_;
    QPointF dragTo_;
    std::vector<std::pair<double, double>> corners_;
    const NucleiMeasurement* lastFound_ = nullptr; // the nuclei the review began on
};

} // namespace tintara
