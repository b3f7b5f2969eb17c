#pragma once
// The program's analysis session as Qt signals: each window connects to the changes it shows and
// updates its own widgets, so no window reaches into another to keep it current.
#include "core/analysis/analysis_session.h"

#include <QObject>
#include <QString>

namespace tintara {

class SessionSignals : public QObject, public AnalysisObserver {
    Q_OBJECT
public:
    // Watches the session for as long as it lives.
    explicit SessionSignals(AnalysisSession& session, QObject* parent = nullptr);
    ~SessionSignals() override;

    void targetsChanged() override { emit targetsChangedSignal(); }
    void calculated(const CalculationResult& result) override { emit calculatedSignal(result); }
    void pictureReplaced() override { emit pictureReplacedSignal(); }
    void methodChosen(int method, int diameter) override { emit methodChosenSignal(method, diameter); }
    void unsortRequested(bool keepShownReaders) override { emit unsortRequestedSignal(keepShownReaders); }

    // A zoom was chosen in the zoom window for the current method (not a change of the analysis:
    // the Sort methods window keeps it with the method's setup).
    void chooseZoom(const QString& zoomText) { emit zoomChosen(zoomText); }
    // The balance border of the current method was typed (the text as stored, or the empty field's).
    void chooseBalanceBorder(const QString& borderText) { emit balanceBorderChosen(borderText); }

signals:
    void targetsChangedSignal();
    void calculatedSignal(const CalculationResult& result);
    void pictureReplacedSignal();
    void methodChosenSignal(int method, int diameter);
    void unsortRequestedSignal(bool keepShownReaders);
    void zoomChosen(const QString& zoomText);
    void balanceBorderChosen(const QString& borderText);

private:
    AnalysisSession& session_;
};

// The signals of the program's session.
SessionSignals& sessionSignals();

} // namespace tintara
