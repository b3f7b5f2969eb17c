#pragma once
// One analysis of one picture: the state it owns (targets, readers, the colour model's lists and
// results) and the steps every caller runs on it, in the order the program runs them: apply a
// sort-method setup, place and sample the targets, gather what the calculation needs, calculate,
// and build the result texts. The program's windows work on one session and learn of its changes
// as its observers; tintara-batch runs one per picture. A session shares nothing with another, so
// sessions on several threads run side by side.
#include "core/colour/calculation.h"
#include "core/colour/calculation_result.h"
#include "core/colour/html_report.h"
#include "core/colour/report_colour_map.h"
#include "core/colour/sort_setup_file.h"
#include "core/colour/sort_window_model.h"
#include "core/picture/pixel_source.h"
#include "core/program/app_state.h"
#include "core/targets/target_editor.h"
#include "core/targets/target_table.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tintara {

struct TargetCentre {
    double x = 0;
    double y = 0;
    int line = 0; // the line of the targets file it was read from; 0 when it was not read from one
    bool feature = false; // read from a GeoJSON file: line is the number of its feature there
};

// What a session tells those who watch it.
// The stain tiers of the targets as last measured: the targets' slots and their tiers, in one
// order, and the legend lines of the scores for the annotated picture.
struct TargetStainTiers {
    std::vector<int> targetSlots; // (not "slots", which Qt takes for a word of its own)
    std::vector<int> tiers;
    std::vector<std::string> legendLines;
    bool operator==(const TargetStainTiers&) const = default;
};

class AnalysisObserver {
public:
    virtual ~AnalysisObserver() = default;
    // Targets came, went, moved or were sampled again: counts and marks made for the old ones no
    // longer describe the picture.
    virtual void targetsChanged() {}
    virtual void calculated(const CalculationResult&) {}
    // The picture under the targets was replaced by a corrected one (white balance): what was
    // shown of the readers' colours is to be shown afresh, the method staying what it was.
    virtual void pictureReplaced() {}
    // The sort method became current (0: unsorted) with the target diameter of its setup. Sent
    // once the session's state holds it.
    virtual void methodChosen(int method, int diameter)
    {
        (void)method;
        (void)diameter;
    }
    // The unsorted view is asked for: by the user, keeping the readers shown for the method left
    // (keepShownReaders), or before a run replaces every target.
    virtual void unsortRequested(bool keepShownReaders) { (void)keepShownReaders; }
    // A calculation passed its checks and begins (calculationStarted), or it ended, counted or
    // stopped by a failure the user is told of next (calculationEnded).
    virtual void calculationStarted() {}
    virtual void calculationEnded() {}
    // The readers are not fit for a calculation; the user was told why.
    virtual void calculationRefused() {}
    // The balance border falls after the type with this index (0-based): the last of half 1.
    virtual void balanceBorderPlaced(int type) { (void)type; }
    // The counts and marks of the last calculation are gone: cleared by the user, or a new
    // calculation begins.
    virtual void resultsCleared() {}
    // The targets' colours were read and ordered anew for the current method (the lists of the
    // colour model and the report follow them).
    virtual void colourModelRebuilt() {}
    // One target (slot, 1-based) was sampled: its colour.
    virtual void targetSampled(int slot, ColorValue colour)
    {
        (void)slot;
        (void)colour;
    }
    // The readers of a method were changed.
    virtual void readersChanged(int method) { (void)method; }
    // The diameter new targets get.
    virtual void diameterChanged(int diameter) { (void)diameter; }
    // The diameter kept with a sort method changed (or is to be shown again).
    virtual void methodDiameterChanged(int method, int diameter)
    {
        (void)method;
        (void)diameter;
    }
    // The current sort method is to sort the targets again (targets went under it).
    virtual void sortAgainRequested() {}
    // The stain tiers of the targets were measured, or went with the targets they described.
    virtual void targetStainsChanged() {}
    // Every target was removed and the unsorted view is current; colourWindowsOpen: the Sort
    // methods window and the colour map were both open and start afresh.
    virtual void allTargetsRemoved(bool colourWindowsOpen) { (void)colourWindowsOpen; }
    // The colour map shows the number of target n in the given colour.
    virtual void mapNumberShown(int number, ColorValue colour)
    {
        (void)number;
        (void)colour;
    }
    // The first target was sampled (onlyTarget: it is the only one, its number becomes 1).
    virtual void firstTargetSampled(ColorValue colour, bool onlyTarget)
    {
        (void)colour;
        (void)onlyTarget;
    }
    // The colour map's squares were painted again from the targets: numbers 1 to live show, in
    // the given colour, and no others.
    virtual void mapNumbersReset(int live, ColorValue colour)
    {
        (void)live;
        (void)colour;
    }
    // The colour map's squares were read again: the square of number blankNumber is blank (its
    // number hidden) and numbers 1 to numbered show.
    virtual void mapSquaresRepainted(int blankNumber, int numbered)
    {
        (void)blankNumber;
        (void)numbered;
    }
    // The colour map's square k (1-based) is to be shown (its cursor goes there).
    virtual void mapSquareShown(int square) { (void)square; }
    // A picture was opened (or the program started) with this target diameter: the current
    // method shows it as its own.
    virtual void startDiameterShown(int diameter) { (void)diameter; }
    // A colour was picked on the picture for the white balance (while one is wanted).
    virtual void whitePicked(ColorValue colour) { (void)colour; }
    // Every target was cleared, as one change of the targets.
    virtual void targetsCleared() {}
    // Targets found on the picture were added (added of them; none when the picture held no room)
    // as one change of the targets; the transfer is over.
    virtual void targetsTransferred(int added) { (void)added; }
    // A zoom was chosen: the picture is to be shown at this level.
    virtual void zoomLevelChosen(int level) { (void)level; }
    // A setup file is saved or opened in a mode of the setup file dialog (SetupDialogMode): those
    // who keep the settings of the mode write them into the file, or take them from it.
    virtual void setupFileSaving(int mode, const std::string& file)
    {
        (void)mode;
        (void)file;
    }
    virtual void setupFileOpening(int mode, const std::string& file)
    {
        (void)mode;
        (void)file;
    }
};

// The visible targets of a table in slot order, each sampled afresh on the picture (none: the
// unset colour), white taken as one below white, with the method, readers and check boxes: what
// the calculation is handed.
CalculationInput CalculationInputOf(const TargetTable& table, const PixelSource* picture, int method,
                                    const ReaderColours& readers, const std::array<bool, 7>& visible);

class AnalysisSession {
public:
    // Fresh: the readers and target arrays start empty, ready for an analysis. AsConstructed: the
    // state stays as built, for a host (the program) that sets it up at its own start.
    enum class Start { Fresh, AsConstructed };

    // The session keeps its settings in store and reports through notices (neither owned).
    AnalysisSession(SettingsStore& store, NoticeService& notices, Start start = Start::Fresh);
    AnalysisSession(const AnalysisSession&) = delete;
    AnalysisSession& operator=(const AnalysisSession&) = delete;

    AppState& state() { return state_; }
    const AppState& state() const { return state_; }
    TargetTable& targets() { return editor_.table(); }
    const TargetTable& targets() const { return editor_.table(); }
    // The targets with their editing on a picture (the program's picture window drives it).
    TargetEditor& editor() { return editor_; }
    SettingsStore& store() { return state_.store(); }

    void addObserver(AnalysisObserver* observer);
    void removeObserver(AnalysisObserver* observer);

    // The sort method becomes current, with the diameter of its setup, and the observers hear of it.
    void chooseMethod(int method, int diameter);
    // Tells the observers that the picture was replaced, that the targets changed other than by
    // their editor (a new picture under them), or that the unsorted view is wanted.
    void pictureReplaced();
    void targetsReplaced();
    void requestUnsort(bool keepShownReaders);
    // Tells the observers that the current sort method is to sort the targets again.
    void requestSortAgain();

    // The readers, balance border and score setting of the setup; its method becomes current.
    void applySetup(const SortSetup& setup);
    // The same with another method made current (a file naming no method the program knows).
    void applySetup(const SortSetup& setup, int method);
    // Places a target at each centre with the diameter and samples it, as insertion does; centres
    // beyond the limit of 238 targets are left out. Returns how many were left out.
    int placeTargets(const PixelSource& picture, const std::vector<TargetCentre>& centres, int diameter);
    // Runs the calculation of the current method on the targets as they are now on the picture
    // (none: no colour is sampled, the targets count as unset): the earlier results are cleared,
    // the targets' colours read again and the colour model rebuilt, then the targets counted.
    // The observers hear each step; pumpEvents lets the program's windows draw between them.
    CalculationResult calculate(const PixelSource* picture, const ReaderColours& readers,
                                const std::array<bool, 7>& visible = {true, true, true, true, true, true, true},
                                const std::function<void()>& pumpEvents = {});
    // The counts and the marks of the last calculation go (the observers hear resultsCleared),
    // and with them the targets' stain tiers.
    void clearResults();
    // The stain tiers of the targets last measured and the legend lines of their scores. They
    // describe those targets on that picture: they go with the other results, when the targets
    // change and when the picture is replaced, whichever window is open (the observers hear
    // targetStainsChanged).
    void setTargetStains(TargetStainTiers stains);
    const TargetStainTiers& targetStains() const { return targetStains_; }
    // The lists of the colour model and the report are built again from the targets' colours for
    // the current method, painting the colour map given to setColourMap; the observers hear
    // colourModelRebuilt. Returns whether everything ran.
    bool rebuildColourModel();
    // The colour map the session paints when it rebuilds its colour model; nullptr: none is
    // shown and only the map's colour list follows. Not owned.
    // The map's squares are painted on surface in the given colours as targets are sampled.
    void setColourMap(ReportMap* map, PaintSurface* surface = nullptr, MapSquareColours colours = {});
    ReportMap* colourMap() const { return colourMap_; }
    // One target was sampled, the readers of a method changed: the observers hear it.
    void targetSampled(int slot, ColorValue colour);
    void readersChanged(int method);
    // The diameter new targets get; the observers hear of a change.
    int diameter() const { return editor_.table().templateDiameter(); }
    void setDiameter(int diameter);
    // The readers of every method as the program's Sort methods window shows and edits them (their
    // pictures, captions and per-method store), with the diameters and score settings kept with
    // the methods. startReaderModel starts it afresh (the window opens).
    SortWindowModel& readerModel() { return *readerModel_; }
    SortWindowModel& startReaderModel();
    // The reader items exist (made where there are none yet).
    void prepareReaders();
    // The colour map window opens: the target arrays start empty, the reader items exist, the
    // map's colour list is empty, and the session paints the map's squares on surface in the given
    // colours from now on (the report map it returns; its labels and border line reach the
    // window through its callbacks). closeColourMap: no map is shown any more.
    PaintedReportMap& openColourMap(PaintSurface* surface, MapSquareColours colours);
    void closeColourMap();
    // The diameter kept with each sort method while the program's Sort methods window is open
    // (it shows and edits them). keepMethodDiameters starts them afresh, each method taking the
    // unsorted view's on first use; dropMethodDiameters leaves none kept.
    void keepMethodDiameters(int unsortedDiameter);
    void dropMethodDiameters();
    bool methodDiametersKept() const { return diametersKept_; }
    int methodDiameter(int method);
    // Keeps a method's diameter; the observers hear methodDiameterChanged (also when it stays).
    void setMethodDiameter(int method, int diameter);
    // The diameter the program starts with (its setting): new targets get it while no method
    // keeps one. < 0: none (new targets keep the diameter the targets have).
    void setStartDiameter(int diameter) { startDiameter_ = diameter; }
    // The diameter a new target gets: the current method's where methods keep theirs, else the
    // start diameter; < 0 when neither is known.
    int newTargetDiameter();
    // The colour map's squares are read again from the targets on the picture (only while a map
    // is shown); the observers hear mapSquaresRepainted.
    void repaintMapSquares();
    // The colour map shows the squares and numbers of the targets' colours as they are (undo and
    // redo in the unsorted view); the observers hear mapNumbersReset.
    void showTargetsOnMap(ColorValue numberColour);
    // The method the readers are being set up for becomes the state's current one before the
    // observers hear of it with chooseMethod (or, for the unsorted view shown once, at all).
    void setCurrentMethod(int method) { state_.SortMethod = method; }
    // The types of the current method are split into its two halves at the balance border of the
    // store, by the readers given; the observers hear balanceBorderPlaced. Throws ColourMathError.
    void assignTypeHalves(bool noMessages, const ReaderColours& readers);
    // The targets, sampled colours and settings the last calculation ran on.
    const CalculationInput& lastInput() const { return lastInput_; }
    // The marks of the last calculation: which target each type counted.
    const std::vector<CalcMark>& lastMarks() const { return lastMarks_; }
    // The result texts of a calculation, with the score setting of the store; writes the result
    // files into the state's temporary folder as the program does.
    ResultTexts buildResult(const CalculationResult& calculation);
    // The result texts of counts as shown (the score setting given with them).
    ResultTexts buildResult(const ResultInput& shown);
    // The readers the user keeps for the current method (the program's Sort methods window shows
    // and edits them); the program's calculation counts with these.
    const ReaderColours& readers() const { return readers_; }
    void setReaders(const ReaderColours& readers) { readers_ = readers; }
    // The score setting kept with each method as its text ("": none kept), and keeping one.
    std::string methodScore(int method) const;
    void keepMethodScore(int method, const std::string& text) { methodScores_[method] = text; }
    std::map<int, std::string>& methodScores() { return methodScores_; }
    // The sort method last chosen (0: unsorted; applying a setup does not count). The program's
    // Sort methods window shows its tab, even where the state's method was put back behind it.
    int chosenMethod() const { return chosenMethod_; }
    // The zoom the picture is shown at (an index of the zoom levels). A view setting: the windows
    // that show it follow the zoom chosen, not this.
    void setZoomLevel(int level) { state_.ZoomLevel = level; }
    // The percent the picture is shown at (what Fit came to on the screen); set by the window
    // that shows it.
    void setShownZoomPercent(int percent) { shownZoomPercent_ = percent; }
    int shownZoomPercent() const { return shownZoomPercent_; }
    // Whether the counts of a calculation are held: one began, and neither a clearing of the
    // results nor a change of the targets came after it.
    bool hasResults() const { return hasResults_; }
    // The current method takes this diameter as its own (a picture opened with it); the observers
    // hear startDiameterShown.
    void showStartDiameter(int diameter);
    // Whether a colour picked on the picture goes to the white balance (the window that takes it
    // says so), and the pick itself, which the observers hear.
    bool whitePickWanted() const { return whitePickWanted_; }
    void setWhitePickWanted(bool wanted) { whitePickWanted_ = wanted; }
    void whitePicked(ColorValue colour);
    // Every target goes, as one change of the targets that undo takes back; the observers hear
    // targetsCleared.
    void clearTargets();
    // A target at each point of the picture (the targets' own coordinates, not rounded), each
    // sampled, as one change of the targets. Never more than 238 targets are present: the points
    // that find no room are left out. A point where a target stands already (its centre within
    // half a pixel), or that came earlier in the list, adds none: a nucleus is never counted twice.
    // The observers hear targetsTransferred.
    struct Point {
        double x = 0;
        double y = 0;
    };
    struct AddedTargets {
        int added = 0;
        int alreadyThere = 0; // points where a target stood
        int noRoom = 0;       // points left out at the limit
    };
    AddedTargets addTargets(const std::vector<Point>& points);
    // The user chose a zoom: the state holds it and the observers hear zoomLevelChosen.
    void chooseZoomLevel(int level);
    // The setup files of the setup file dialog, by its mode (SetupDialogMode). Saving: those who
    // keep the mode's settings write them (setupFileSaving). Opening: the detection settings are
    // read into the store by the session itself; the others are taken by those who keep them
    // (setupFileOpening). A sort-method file also holds detection settings, read after its
    // readers; one that cannot be read is named to the user and nothing is taken from it
    // (false).
    void saveSetupFile(int mode, const std::string& file);
    bool openSetupFile(int mode, const std::string& file);
    // The program opens: the marks' counts, the target arrays and the white balance values start
    // empty, and no results are held. Nobody watches yet, so no observer is told.
    void startAfresh();
    // The program closes: the readers of every method go with it (no observer is told).
    void dropReaders();

private:
    void tell(const std::function<void(AnalysisObserver&)>& what);
    // The targets changed: the observers hear it, and the results held no longer count.
    void tellTargetsChanged();
    // The first steps of a calculation: the earlier results go, the targets' colours are read
    // again and the colour model rebuilt.
    void refreshColourModel(const PixelSource* picture, const std::function<void()>& pumpEvents);

    // What the targets' editor tells the session.
    class EditorOwner : public TargetEditorOwner {
    public:
        explicit EditorOwner(AnalysisSession& session) : session_(session) {}
        int newTargetDiameter() override { return session_.newTargetDiameter(); }
        bool whitePickWanted() override { return session_.whitePickWanted(); }
        void whitePicked(ColorValue colour) override { session_.whitePicked(colour); }
        void diameterChanged(int diameter) override;
        void rebuildColourModel() override { session_.rebuildColourModel(); }
        void repaintMapSquares() override { session_.repaintMapSquares(); }
        void sortAgain() override;
        void allTargetsRemoved() override;
        void mapNumberShown(int number, ColorValue colour) override;
        void firstTargetSampled(ColorValue colour, bool onlyTarget) override;
        void targetsPutBack(ColorValue numberColour) override { session_.showTargetsOnMap(numberColour); }
        void mapSquareShown(int square) override;
        void insertRefused() override;

    private:
        AnalysisSession& session_;
    };

    AppState state_;
    TargetEditor editor_;
    CalculationInput lastInput_;
    std::vector<CalcMark> lastMarks_;
    TargetStainTiers targetStains_;
    std::vector<AnalysisObserver*> observers_;
    ReportMap* colourMap_ = nullptr;
    PaintSurface* mapSurface_ = nullptr;
    MapSquareColours mapColours_;
    EditorOwner editorOwner_{*this};
    std::unique_ptr<SortWindowModel> readerModel_;
    std::unique_ptr<PaintedReportMap> reportMap_;
    bool diametersKept_ = false;
    std::map<int, int> methodDiameters_;
    int startDiameter_ = -1;
    ReaderColours readers_;
    std::map<int, std::string> methodScores_;
    int chosenMethod_ = 0;
    bool hasResults_ = false;
    bool whitePickWanted_ = false;
    int shownZoomPercent_ = 100;
};

} // namespace tintara
