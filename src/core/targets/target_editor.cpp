#include "core/targets/target_editor.h"

#include "core/targets/target_colours.h"
#include "core/targets/target_sampling.h"
#include "core/program/shared_procedures.h"

#include <cmath>

namespace tintara {

TargetEditor::TargetEditor(AppState& state) : state_(state), table_(state), marks_(state) {}

TargetSnapshot TargetEditor::snapshot() const { return {table_.allSlots(), state_.TargetColors}; }

void TargetEditor::openStep()
{
    if (stepDepth_++ == 0 && !stepBefore_)
        stepBefore_ = snapshot();
}

void TargetEditor::closeStep()
{
    if (stepDepth_ > 0)
        --stepDepth_;
    // A target held by the pointer ends its step when it is dropped.
    if (stepDepth_ == 0 && !dragTarget_)
        finishStep();
}

void TargetEditor::finishStep()
{
    if (!stepBefore_)
        return;
    TargetSnapshot before = std::move(*stepBefore_);
    stepBefore_.reset();
    if (before == snapshot())
        return;
    undo_.push_back(std::move(before));
    while (static_cast<int>(undo_.size()) > kUndoSteps)
        undo_.pop_front();
    redo_.clear();
    historyChanged();
}

void TargetEditor::historyChanged()
{
    if (historyListener_)
        historyListener_();
}

void TargetEditor::forgetHistory()
{
    undo_.clear();
    redo_.clear();
    stepBefore_.reset();
    historyChanged();
}

bool TargetEditor::undo()
{
    if (!canUndo() || stepDepth_ > 0)
        return false;
    redo_.push_back(snapshot());
    const TargetSnapshot back = std::move(undo_.back());
    undo_.pop_back();
    restore(back);
    historyChanged();
    return true;
}

bool TargetEditor::redo()
{
    if (!canRedo() || stepDepth_ > 0)
        return false;
    undo_.push_back(snapshot());
    const TargetSnapshot again = std::move(redo_.back());
    redo_.pop_back();
    restore(again);
    historyChanged();
    return true;
}

void TargetEditor::restore(const TargetSnapshot& s)
{
    const double diameter = table_.templateDiameter();
    table_.restore(s.targets);
    state_.TargetColors = s.colours;
    highlighted_.clear();
    crossHair_ = 0;
    activeTarget_ = 0;
    movedEntry_ = 0;
    // The diameter changed since (it belongs to the method, not to the targets): the targets
    // keep their centres, take the diameter of now and are sampled with it.
    if (table_.templateDiameter() != diameter) {
        table_.resizeAll(diameter);
        if (const PixelSource* picture = links_->picture())
            ReadTargetColours(state_, table_, *picture);
    }
    ClearAllResultMarks();
    targetsEdited();
    // The colours put back are the ones shown: the map is drawn from them, not sampled afresh.
    if (state_.SortMethod != 0)
        owner_->rebuildColourModel();
    else
        owner_->targetsPutBack(colours_.mapNumber);
    notify();
}

void TargetEditor::targetsEdited()
{
    links_->targetsChanged();
    if (editListener_)
        editListener_();
}

void TargetEditor::notify()
{
    links_->changed();
    if (observer_)
        observer_();
}

ColorValue TargetEditor::sampleSlot(int slot) const
{
    const PixelSource* picture = links_->picture();
    if (!picture || !table_.isSlot(slot))
        return 0;
    return SampleTarget(table_, *picture, slot);
}

void TargetEditor::storeTargetColour(int index, ColorValue colour, bool paint)
{
    if (index < 0)
        return;
    SetTargetColor(state_, index, colour, paint ? 0 : -1, mapSurface_, mapColours_);
}

void TargetEditor::AddTarget(double x, double y)
{
    const int diameter = owner_->newTargetDiameter();
    if (diameter >= 0)
        table_.setTemplateDiameter(diameter);
    const int slot = table_.add(x, y);
    TargetsChanged(slot);
    targetsEdited();
}

void TargetEditor::TargetsChanged(int slot)
{
    (void)slot; // numbers are the ordinals of the visible slots and are drawn from the table
    if (mode == kModeClear)
        HideCrossHair();
    notify();
}

void TargetEditor::RemoveTarget(int slot)
{
    table_.clear(slot);
    highlighted_.erase(slot);
    TargetsChanged(slot);
}

void TargetEditor::ClearTargetAt(double x, double y)
{
    bool cleared = false;
    for (int slot = 1; slot <= table_.slotCount(); ++slot) {
        if (!table_.hits(slot, x, y))
            continue;
        activeTarget_ = slot;
        RemoveTarget(slot);
        cleared = true;
    }
    if (!cleared)
        return;
    targetsEdited();
    // The list follows the targets whichever view is current, so that a method chosen later
    // sorts the targets that are really there.
    if (const PixelSource* picture = links_->picture())
        ReadTargetColours(state_, table_, *picture);
    owner_->repaintMapSquares();
    HideCrossHair();
    if (state_.SortMethod != 0)
        owner_->sortAgain();
}

void TargetEditor::ClearTargets()
{
    table_.clearAll();
    highlighted_.clear();
    dragTarget_ = false;
    movedEntry_ = 0;
    HideCrossHair();
}

void TargetEditor::RemoveAllTargets()
{
    ResetTargetArrays(state_);
    ClearTargets();
    state_.SortMethod = 0;
    activeTarget_ = 0;
    // Marks of targets that are gone make no sense, whichever windows are open.
    ClearAllResultMarks();
    owner_->allTargetsRemoved();
    targetsEdited();
    notify();
}

void TargetEditor::ClearResultMarks(int typeIndex)
{
    marks_.clear(typeIndex);
    notify();
}

void TargetEditor::ClearAllResultMarks()
{
    marks_.clearAll();
    notify();
}

void TargetEditor::ShowCrossHair(int slot)
{
    crossHair_ = table_.isSlot(slot) ? slot : 0;
    notify();
}

void TargetEditor::HideCrossHair()
{
    crossHair_ = 0;
    notify();
}

int TargetEditor::reportSquareOf(ColorValue colour) const
{
    const auto& report = state_.ReportColors;
    for (size_t k = 1; k < report.size(); ++k)
        if (report[k] == colour)
            return static_cast<int>(k);
    return 0;
}

bool TargetEditor::ShowTargetOfColour(ColorValue colour)
{
    const int square = reportSquareOf(colour);
    if (square == 0)
        return false;
    owner_->mapSquareShown(square);
    highlighted_.clear();
    if (table_.isSlot(activeTarget_)) {
        highlighted_.insert(activeTarget_);
        ShowCrossHair(activeTarget_);
    }
    notify();
    return true;
}

int TargetEditor::HighlightColour(ColorValue colour)
{
    highlighted_.clear();
    int number = 0;
    for (int slot = 1; slot <= table_.slotCount(); ++slot) {
        if (!table_.isVisible(slot) || sampleSlot(slot) != colour)
            continue;
        highlighted_.insert(slot);
        ShowCrossHair(slot);
        number = table_.numberOf(slot);
    }
    notify();
    return number;
}

void TargetEditor::SetTargetMarkColours(int option)
{
    colours_ = TargetMarkingColours(option);
    for (int number = 1; number <= table_.liveCount(); ++number)
        owner_->mapNumberShown(number, colours_.mapNumber);
    notify();
}

int TargetEditor::ShowPointerReadout(double x, double y)
{
    mouseX_ = x;
    mouseY_ = y;
    readout_ = 0;
    for (int slot = 1; slot <= table_.slotCount(); ++slot)
        if (table_.hits(slot, x, y)) {
            activeTarget_ = slot;
            readout_ = table_.numberOf(slot);
        }
    return readout_;
}

void TargetEditor::StartTargetDrag(int slot, double x, double y)
{
    (void)x;
    (void)y;
    if ((mode != kModeMove && mode != kModeInsert) || dragTarget_ || !table_.isVisible(slot))
        return;
    table_.pickUp(slot);
    highlighted_.erase(slot);
    HideCrossHair();
    dragTarget_ = true;
    activeTarget_ = slot;
    notify();
}

ColorValue TargetEditor::SampleTargetColour(int slot, bool isNew)
{
    const PixelSource* picture = links_->picture();
    if (!picture)
        return 0;
    const SampledTarget sampled =
        SampleAndStoreTarget(state_, table_, *picture, slot, isNew, mapSurface_, mapColours_);
    if (slot == 1) {
        if (table_.slotCount() == 1)
            owner_->firstTargetSampled(sampled.colour, true);
        else if (sampled.colour != 0)
            owner_->firstTargetSampled(sampled.colour, false);
    }
    if (table_.liveCount() > 0)
        owner_->mapNumberShown(table_.liveCount(), colours_.mapNumber);
    return sampled.colour;
}

void TargetEditor::ChangeDiameter(int diameter)
{
    owner_->diameterChanged(diameter);
    ClearAllResultMarks();
    state_.ParamValues.assign(1, 0.0);
    state_.TargetRecords.assign(1, std::string());
    table_.resizeAll(diameter);
    for (int slot = 1; slot <= table_.slotCount(); ++slot)
        if (table_.isVisible(slot))
            SampleTargetColour(slot, false);
    targetsEdited();
    notify();
}

void TargetEditor::mousePress(int button, double x, double y)
{
    Step step(*this);
    if (mode == kModeClear && button == kLeftButton && table_.slotCount() > 0)
        ClearTargetAt(x, y);

    if ((mode == kModeMove && button == kLeftButton) || (mode == kModeInsert && button == kRightButton)) {
        for (int slot = 1; slot <= table_.slotCount(); ++slot) {
            if (!table_.hits(slot, x, y))
                continue;
            activeTarget_ = slot;
            const ColorValue colour = sampleSlot(slot);
            const int square = reportSquareOf(colour);
            if (square != 0) {
                // The moved target's own element, whatever order the map shows.
                storeTargetColour(table_.numberOf(slot) - 1, kUnsetColor - 1, false);
                movedEntry_ = square;
            }
            StartTargetDrag(slot, x, y);
            owner_->rebuildColourModel();
            if (square != 0)
                break;
        }
    }

    if (mode == kModeInsert && button == kLeftButton) {
        whiteCircle_ = false;
        if (table_.canInsert()) {
            AddTarget(x, y);
            activeTarget_ = table_.slotCount();
            ClearAllResultMarks();
            SampleTargetColour(activeTarget_, true);
            links_->targetInserted();
            state_.TargetAdded = true;
        } else {
            // Nothing changed, so the counts on view still hold.
            owner_->insertRefused();
        }
    }

    if (mode == kModeWhiteBalance && (button == kLeftButton || button == kRightButton) && owner_->whitePickWanted()) {
        whiteCircle_ = true;
        whiteX_ = x;
        whiteY_ = y;
        if (const PixelSource* picture = links_->picture()) {
            const ColorValue colour =
                picture->pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
            if (colour >= 1)
                owner_->whitePicked(colour);
        }
        notify();
    }

    if (mode == kModeFind && table_.isVisible(activeTarget_))
        ShowTargetOfColour(sampleSlot(activeTarget_));

    if (mode == kModeSelect) {
        selection_.press(x, y);
        selectionShown_ = true;
        notify();
    }
}

void TargetEditor::mouseMove(int buttons, double x, double y)
{
    Step step(*this);
    pointerMoved(buttons, x, y, false);
}

void TargetEditor::pointerMoved(int buttons, double x, double y, bool released)
{
    if (mode == kModeClear && (buttons & kLeftButton) && table_.slotCount() > 0)
        ClearTargetAt(x, y);

    if (mode == kModeSelect && (buttons & kLeftButton) && (selection_.drawing() || selection_.moving())) {
        selection_.drag(x, y);
        notify();
    }

    if (dragTarget_ && !released && buttons != kNoButton) {
        // Here the picture keeps receiving moves while the button is held: the picked-up target
        // follows the pointer and is dropped (and re-sampled) only when the button comes up.
        table_.placeCentre(activeTarget_, x, y);
        notify();
    } else if (dragTarget_) {
        dropTarget(x, y);
    }

    ShowPointerReadout(x, y);
}

void TargetEditor::dropTarget(double x, double y)
{
    const int slot = activeTarget_;
    table_.placeCentre(slot, x, y);
    TargetsChanged(slot);
    ShowCrossHair(slot);
    const ColorValue colour = sampleSlot(slot);
    if (movedEntry_ != 0) {
        if (mapSurface_)
            PaintMapSquare(*mapSurface_, movedEntry_ - 1, colour, false, state_.MapColors, mapColours_);
        movedEntry_ = 0;
    }
    storeTargetColour(table_.numberOf(slot) - 1, colour, false);
    if (state_.SortMethod != 0)
        owner_->rebuildColourModel();
    dragTarget_ = false;
    targetsEdited();
    notify();
}

void TargetEditor::mouseRelease(int button, double x, double y)
{
    Step step(*this);
    if (mode != kModeSelect) {
        pointerMoved(button, x, y, true);
        return;
    }
    selection_.release();
    notify();
}

void TargetEditor::hideSelection()
{
    selectionShown_ = false;
    notify();
}

int TargetEditor::pointerPicture() const
{
    if (dragTarget_)
        return 8;
    switch (mode) {
    case kModeMove:
        return 1;
    case kModeInsert:
        return 7;
    case kModeClear:
        return 4;
    case kModeWhiteBalance:
        return 10;
    case kModeSelect:
        return selection_.moving() ? 12 : 10;
    default:
        return 0;
    }
}


} // namespace tintara
