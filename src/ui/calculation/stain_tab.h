#pragma once
// The Calculate window's Stain tab: the scored stain's tiers over the targets (each taking the
// measurement of the nucleus found under it, else measured on the circle its colour is sampled
// from) and, when the auto-detect window found nuclei on the
// hematoxylin channel of this picture, over all those nuclei: how many fall in each tier, the
// positive share, the H-score, the Allred score and the labelling index. It measures again when
// the targets are counted, when the stain setup changes and on its Measure button.
#include "core/stain/stain_measurement.h"

#include <QWidget>
#include <array>

class QLabel;
class QPushButton;

namespace tintara {

class StainTab : public QWidget {
    Q_OBJECT
public:
    explicit StainTab(QWidget* parent = nullptr);

    // Measures the visible targets of the program on its picture with the stain session's setup.
    void measure();
    // What was measured last (ok false when nothing was, with the reason in error).
    const TargetsMeasurement& targets() const { return targets_; }
    bool nucleiShown() const { return nucleiShown_; }

    // Rows: objects, negative, 1+, 2+, 3+, positive %, H-score, Allred, labelling index by count
    // and by area; columns: targets, nuclei.
    static constexpr int kRows = 10;
    std::array<std::array<QLabel*, 2>, kRows> cells{};
    std::array<QLabel*, kRows> rowNames{};
    QLabel* setLabel = nullptr;
    QLabel* noteLabel = nullptr;
    QPushButton* measureButton = nullptr;

private:
    void clear(const QString& note);
    void fillColumn(int column, const StainScores& scores, bool byArea);
    void showRowNames(const StainSetup& setup);

    TargetsMeasurement targets_;
    bool nucleiShown_ = false;
};

// Says which targets took the measurement of the nucleus under them (nucleusOfTarget[k] >= 0) and
// which were measured on their circles; "" without targets.
QString TargetsMeasuredNote(const std::vector<int>& nucleusOfTarget);

} // namespace tintara
