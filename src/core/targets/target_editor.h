#pragma once
// What the mouse and the keyboard do to the targets on the displayed picture in each tool mode,
// and the operations the other windows call to add, number, move, clear and highlight targets.
// The main window forwards its picture's mouse events here and draws what this holds; the other
// analysis that owns the targets hears what they did through TargetEditorOwner.
#include "core/picture/pixel_source.h"
#include "core/colour/colour_map_painter.h"
#include "core/targets/selection_rect.h"
#include "core/targets/target_marks.h"
#include "core/targets/target_table.h"

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace tintara {

enum ToolMode : int {
    kModeFind = 0,
    kModeMove = 1,
    kModeInsert = 2,
    kModeClear = 3,
    kModeWhiteBalance = 6,
    kModeSelect = 15,
};

enum MouseButtons : int { kNoButton = 0, kLeftButton = 1, kRightButton = 2 };

// The picture view as the targets see it. Every member has a default that does nothing, so
// without a picture view the targets simply go without.
class TargetEditorLinks {
public:
    virtual ~TargetEditorLinks() = default;
    // The displayed picture the targets are sampled from; null before a picture is loaded.
    virtual const PixelSource* picture() { return nullptr; }
    // A target was inserted by hand: enable the target buttons, mind the zoom window.
    virtual void targetInserted() {}
    // The targets' look changed: redraw.
    virtual void changed() {}
    // Targets came, went, moved or were re-sampled: counts and marks made for the old ones no
    // longer describe the picture.
    virtual void targetsChanged() {}
};

// The analysis that owns the targets, as the editor tells it what the targets did and asks it for
// the diameter of new ones. The analysis passes it on to whoever watches it.
class TargetEditorOwner {
public:
    virtual ~TargetEditorOwner() = default;
    // The diameter new targets get; < 0 when none is known (the targets keep theirs).
    virtual int newTargetDiameter() { return -1; }
    // Mode 6: a white is wanted for the white balance, and this colour was picked for it.
    virtual bool whitePickWanted() { return false; }
    virtual void whitePicked(ColorValue colour) { (void)colour; }
    // The targets were given a new diameter.
    virtual void diameterChanged(int diameter) { (void)diameter; }
    // The colour model is to be rebuilt from the targets' colours.
    virtual void rebuildColourModel() {}
    // The colour map's squares are to be read again from the targets.
    virtual void repaintMapSquares() {}
    // The current sort method is to sort the targets again.
    virtual void sortAgain() {}
    // Every target was removed and the unsorted view is current.
    virtual void allTargetsRemoved() {}
    // The number of target n on the colour map is shown, in the given colour.
    virtual void mapNumberShown(int number, ColorValue colour) { (void)number; (void)colour; }
    // The first target was sampled (onlyTarget: it is the only one).
    virtual void firstTargetSampled(ColorValue colour, bool onlyTarget) { (void)colour; (void)onlyTarget; }
    // The targets were put back by undo or redo: the unsorted colour map shows the squares and
    // numbers of the targets now there (numbers drawn in the given colour).
    virtual void targetsPutBack(ColorValue numberColour) { (void)numberColour; }
    // The colour map's square k (1-based) is to be shown.
    virtual void mapSquareShown(int square) { (void)square; }
    // A target was to be inserted by hand while 238 are present: none was, and the user is to
    // hear why.
    virtual void insertRefused() {}
};

// The targets as they stood at one moment: slots (positions, diameter, which are shown, hence the
// numbers) and the sampled colours in the order of the numbers.
struct TargetSnapshot {
    std::vector<TargetSlot> targets;
    std::vector<ColorValue> colours;
    bool operator==(const TargetSnapshot&) const = default;
};

// How many changes of the targets can be undone.
inline constexpr int kUndoSteps = 200;

class TargetEditor {
public:
    // One change of the targets as the user sees it, however many targets it adds or moves (a
    // random grid, a transfer from detection): made undoable as a whole when the outermost step
    // ends. A target picked up to be moved ends its step when it is dropped.
    class Step {
    public:
        explicit Step(TargetEditor& editor) : editor_(editor) { editor_.openStep(); }
        ~Step() { editor_.closeStep(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        TargetEditor& editor_;
    };

    explicit TargetEditor(AppState& state);

    void setLinks(TargetEditorLinks* links) { links_ = links ? links : &noLinks_; }
    TargetEditorLinks& links() { return *links_; }
    void setOwner(TargetEditorOwner* owner) { owner_ = owner ? owner : &noOwner_; }
    // The colour map's squares the sampled colours are painted on (nullptr: no map is shown).
    void setMapSurface(PaintSurface* surface, MapSquareColours colours)
    {
        mapSurface_ = surface;
        mapColours_ = colours;
    }
    // Called whenever what is drawn has changed (the picture's target layer repaints).
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }
    // Called whenever targets came, went, moved or were sampled again (after the links heard of
    // it); the analysis that owns the targets tells its observers.
    void setEditListener(std::function<void()> listener) { editListener_ = std::move(listener); }
    // Called whenever what can be undone or redone changed.
    void setHistoryListener(std::function<void()> listener) { historyListener_ = std::move(listener); }

    // Undo and redo of the changes made in steps: each puts back the positions, numbers and
    // sampled colours as they were, and what was calculated for the targets of the moment goes,
    // as after any change. False when there is nothing to undo or redo (or a target is held).
    bool canUndo() const { return !undo_.empty() && !dragTarget_; }
    bool canRedo() const { return !redo_.empty() && !dragTarget_; }
    int undoSteps() const { return static_cast<int>(undo_.size()); }
    bool undo();
    bool redo();
    // The history goes (another picture: its targets are not these).
    void forgetHistory();
    TargetSnapshot snapshot() const;

    TargetTable& table() { return table_; }
    const TargetTable& table() const { return table_; }
    ResultMarks& marks() { return marks_; }
    const ResultMarks& marks() const { return marks_; }
    SelectionRect& selection() { return selection_; }
    const SelectionRect& selection() const { return selection_; }

    int mode = kModeInsert;

    // The operations other windows call.
    void AddTarget(double x, double y);
    void TargetsChanged(int slot);
    void RemoveTarget(int slot);
    void ClearTargetAt(double x, double y);
    void ClearTargets();
    void RemoveAllTargets();
    void ClearResultMarks(int typeIndex);
    void ClearAllResultMarks();
    void ShowCrossHair(int slot);
    void HideCrossHair();
    bool ShowTargetOfColour(ColorValue colour);
    void SetTargetMarkColours(int option);
    int ShowPointerReadout(double x, double y);
    void StartTargetDrag(int slot, double x, double y);
    ColorValue SampleTargetColour(int slot, bool isNew);
    void ChangeDiameter(int diameter);
    // Targets of this colour drawn thick with the cross-hair; the others thin. Returns the number
    // of the last matching target, 0 when none.
    int HighlightColour(ColorValue colour);

    // Mouse events on the picture, positions in picture pixels.
    void mousePress(int button, double x, double y);
    void mouseMove(int buttons, double x, double y);
    void mouseRelease(int button, double x, double y);

    // What is drawn.
    int activeTarget() const { return activeTarget_; }
    void setActiveTarget(int slot) { activeTarget_ = table_.isSlot(slot) ? slot : 0; }
    bool dragging() const { return dragTarget_; }
    int movedEntry() const { return movedEntry_; }
    bool crossHairShown() const { return crossHair_ > 0; }
    int crossHairSlot() const { return crossHair_; }
    bool highlighted(int slot) const { return highlighted_.count(slot) != 0; }
    MarkingColours markingColours() const { return colours_; }
    bool whiteCircleShown() const { return whiteCircle_; }
    double whiteCircleX() const { return whiteX_; }
    double whiteCircleY() const { return whiteY_; }
    void hideWhiteCircle()
    {
        whiteCircle_ = false;
        notify();
    }
    bool selectionShown() const { return selectionShown_; }
    void hideSelection();
    // Pointer picture of the image list for the mode, 0 for the standard arrow.
    int pointerPicture() const;
    // The readout: target number under the pointer and the pointer position.
    int readoutTarget() const { return readout_; }
    double mouseX() const { return mouseX_; }
    double mouseY() const { return mouseY_; }

private:
    void openStep();
    void closeStep();
    void finishStep();
    void restore(const TargetSnapshot& snapshot);
    void historyChanged();
    ColorValue sampleSlot(int slot) const;
    // The first square of the colour map (1-based) showing the colour; 0 when none does.
    int reportSquareOf(ColorValue colour) const;
    void storeTargetColour(int index, ColorValue colour, bool paint);
    void notify();
    void targetsEdited();
    void pointerMoved(int buttons, double x, double y, bool released);
    void dropTarget(double x, double y);

    AppState& state_;
    TargetEditorLinks noLinks_;
    TargetEditorLinks* links_ = &noLinks_;
    TargetEditorOwner noOwner_;
    TargetEditorOwner* owner_ = &noOwner_;
    PaintSurface* mapSurface_ = nullptr;
    MapSquareColours mapColours_;
    std::function<void()> observer_;
    std::function<void()> editListener_;
    std::function<void()> historyListener_;
    std::deque<TargetSnapshot> undo_;
    std::vector<TargetSnapshot> redo_;
    std::optional<TargetSnapshot> stepBefore_;
    int stepDepth_ = 0;
    TargetTable table_;
    ResultMarks marks_;
    SelectionRect selection_;
    MarkingColours colours_ = TargetMarkingColours(0);
    std::set<int> highlighted_;
    int activeTarget_ = 0;
    bool dragTarget_ = false;
    int movedEntry_ = 0;
    int crossHair_ = 0;
    int readout_ = 0;
    double mouseX_ = 0, mouseY_ = 0;
    bool whiteCircle_ = false;
    double whiteX_ = 0, whiteY_ = 0;
    bool selectionShown_ = false;
};


} // namespace tintara
