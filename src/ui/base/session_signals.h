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
    void calculationStarted() override { emit calculationStartedSignal(); }
    void calculationEnded() override { emit calculationEndedSignal(); }
    void calculationRefused() override { emit calculationRefusedSignal(); }
    void balanceBorderPlaced(int type) override { emit balanceBorderPlacedSignal(type); }
    void resultsCleared() override { emit resultsClearedSignal(); }
    void colourModelRebuilt() override { emit colourModelRebuiltSignal(); }
    void targetSampled(int slot, ColorValue colour) override { emit targetSampledSignal(slot, colour); }
    void readersChanged(int method) override { emit readersChangedSignal(method); }
    void diameterChanged(int diameter) override { emit diameterChangedSignal(diameter); }
    void methodDiameterChanged(int method, int diameter) override { emit methodDiameterChangedSignal(method, diameter); }
    void sortAgainRequested() override { emit sortAgainSignal(); }
    void targetStainsChanged() override { emit targetStainsChangedSignal(); }
    // The unsorted view's captions, no calculation, and where both colour windows are open their
    // fresh start and the unsorted view chosen again.
    void allTargetsRemoved(bool colourWindowsOpen) override;
    void mapNumberShown(int number, ColorValue colour) override { emit mapNumberShownSignal(number, colour); }
    void firstTargetSampled(ColorValue colour, bool onlyTarget) override { emit firstTargetShown(colour, onlyTarget); }
    void mapNumbersReset(int live, ColorValue colour) override { emit mapNumbersResetSignal(live, colour); }
    void mapSquaresRepainted(int blankNumber, int numbered) override { emit mapSquaresRepaintedSignal(blankNumber, numbered); }
    void mapSquareShown(int square) override { emit mapSquareShownSignal(square); }
    void startDiameterShown(int diameter) override { emit startDiameterShownSignal(diameter); }
    void whitePicked(ColorValue colour) override { emit whitePickedSignal(colour); }
    void setupFileSaving(int mode, const std::string& file) override
    {
        emit setupFileSavingSignal(mode, QString::fromStdString(file));
    }
    void setupFileOpening(int mode, const std::string& file) override
    {
        emit setupFileOpeningSignal(mode, QString::fromStdString(file));
    }

    // A zoom was chosen in the zoom window for the current method (not a change of the analysis:
    // the Sort methods window keeps it with the method's setup).
    void chooseZoom(const QString& zoomText) { emit zoomChosen(zoomText); }
    // The balance border of the current method was typed (the text as stored, or the empty field's).
    void chooseBalanceBorder(const QString& borderText) { emit balanceBorderChosen(borderText); }

    // What the user does in one colour window that another shows: a square of the colour map
    // chosen (its colour, the square 1-based, the number of the target it highlights, 0: none).
    void chooseMapSquare(ColorValue colour, int square, int number) { emit mapSquareChosen(colour, square, number); }
    // A key typed on the colour map that works on the readers of the current method.
    enum class ReaderCommand { TakeLeft, TakeRight, PriorType, NextType, Clear };
    void commandReaders(ReaderCommand command) { emit readersCommanded(command); }
    // A reader was taken from the chosen square: the map keeps the keyboard.
    void readerTaken() { emit readerTakenSignal(); }
    // The current colour type (its frame colour) and whether the balance border is shown.
    void showCurrentType(ColorValue frameColour) { emit currentTypeShown(frameColour); }
    void showBalanceBorder(bool shown) { emit balanceBorderShown(shown); }
    // The unsorted view: the captions read "Unsort".
    void showUnsorted() { emit unsortedShown(); }
    // Whether a calculation may be asked for (the main window's Calculate button).
    void allowCalculation(bool allowed) { emit calculationAllowed(allowed); }
    // A colour window or the report view was left: the main window goes back to inserting and
    // moving targets.
    void leaveColourWindows() { emit colourWindowsLeft(); }
    // The zoom kept with the current method (a setup file's method): the zoom window shows it.
    void showMethodZoom(const QString& zoomText) { emit methodZoomShown(zoomText); }
    // The Calculate window was put away: the main window goes back to finding targets.
    void requestFindTargets() { emit findTargetsRequested(); }
    // The Calculate window's Save: the main window saves its work file of this kind.
    void requestWorkFile(int kind) { emit workFileRequested(kind); }
    // The marks on the picture changed (counted, cleared, recoloured): the picture is drawn again.
    void showMarksChanged() { emit marksChanged(); }

signals:
    void targetsChangedSignal();
    void calculatedSignal(const CalculationResult& result);
    void pictureReplacedSignal();
    void methodChosenSignal(int method, int diameter);
    void unsortRequestedSignal(bool keepShownReaders);
    void calculationStartedSignal();
    void calculationEndedSignal();
    void calculationRefusedSignal();
    void balanceBorderPlacedSignal(int type);
    void resultsClearedSignal();
    void colourModelRebuiltSignal();
    void targetSampledSignal(int slot, ColorValue colour);
    void readersChangedSignal(int method);
    void diameterChangedSignal(int diameter);
    void methodDiameterChangedSignal(int method, int diameter);
    void sortAgainSignal();
    void targetStainsChangedSignal();
    void mapNumberShownSignal(int number, ColorValue colour);
    void mapNumbersResetSignal(int live, ColorValue colour);
    void mapSquaresRepaintedSignal(int blankNumber, int numbered);
    void mapSquareShownSignal(int square);
    void startDiameterShownSignal(int diameter);
    void whitePickedSignal(ColorValue colour);
    void setupFileSavingSignal(int mode, const QString& file);
    void setupFileOpeningSignal(int mode, const QString& file);
    void zoomChosen(const QString& zoomText);
    void balanceBorderChosen(const QString& borderText);
    void mapSquareChosen(ColorValue colour, int square, int number);
    // The first target was sampled (onlyTarget: it is the only one, its number becomes 1).
    void firstTargetShown(ColorValue colour, bool onlyTarget);
    void readersCommanded(tintara::SessionSignals::ReaderCommand command);
    void readerTakenSignal();
    void currentTypeShown(ColorValue frameColour);
    void balanceBorderShown(bool shown);
    void unsortedShown();
    // Every target was cleared: numbers, reader labels and the chosen target start afresh.
    void allClearedShown();
    void calculationAllowed(bool allowed);
    void colourWindowsLeft();
    void methodZoomShown(const QString& zoomText);
    void findTargetsRequested();
    void workFileRequested(int kind);
    void marksChanged();

private:
    AnalysisSession& session_;
};

// The signals of the program's session.
SessionSignals& sessionSignals();

} // namespace tintara
