#pragma once
// The targets' marks coloured by the tier of their scored stain: a ring around each target the
// Stain tab scored, blue for negative, yellow, orange and red for 1+, 2+ and 3+. It lies over the
// targets' layer, follows its size and zoom, and lets every mouse event through.
#include <QColor>
#include <QWidget>

namespace tintara {

class TargetLayer;

// The colour of a tier's ring (0 negative .. 3).
QColor TierColour(int tier);

class TierMarks : public QWidget {
    Q_OBJECT
public:
    explicit TierMarks(TargetLayer& layer);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TargetLayer& layer_;
};

} // namespace tintara
