#pragma once
// The targets on the displayed picture: one slot per target ever placed since the last clear-all.
// A cleared target keeps its slot (hidden, moved to the corner) so that the slot indexes of the
// other targets never change; the number the user sees is the ordinal among the visible slots.
// The counters TargetSlots and LiveTargets of the shared state always mirror this table.
#include "core/program/app_state.h"

#include <vector>

namespace tintara {

struct TargetSlot {
    double left = 0;   // top-left corner of the bounding square, picture pixels
    double top = 0;
    double size = 0;   // diameter = side of the bounding square
    bool visible = false;

    bool operator==(const TargetSlot&) const = default;
    double centreX() const { return left + size / 2; }
    double centreY() const { return top + size / 2; }
};

// Said when a target is to be placed by hand on a picture that holds the most there can be.
inline constexpr const char* kTargetLimitNotice =
    "The picture holds 238 targets, the most there can be: clear a target to place another.";

class TargetTable {
public:
    explicit TargetTable(AppState& state);
    // The state whose counters this table keeps.
    AppState& state() const { return state_; }

    int slotCount() const { return static_cast<int>(slots_.size()) - 1; }
    int liveCount() const { return live_; }

    // Slot 0 is the template: its size is the diameter every new or resized target takes.
    const TargetSlot& slot(int index) const { return slots_.at(static_cast<size_t>(index)); }
    bool isSlot(int index) const { return index >= 1 && index <= slotCount(); }
    bool isVisible(int index) const { return isSlot(index) && slots_[static_cast<size_t>(index)].visible; }

    double templateDiameter() const { return slots_[0].size; }
    void setTemplateDiameter(double diameter) { slots_[0].size = diameter; }

    // By hand and at random a target is added only while at most 237 are present.
    bool canInsert() const { return live_ <= kMaxTargets - 1; }

    // A new visible slot centred on (x, y) with the template diameter; returns its index.
    int add(double x, double y);

    // Hides the slot and moves it to (0, 0); a slot that is already hidden stays as it is.
    void clear(int index);

    // Removes every slot; both counters become 0.
    void clearAll();

    // A picked-up target is hidden while it waits to be dropped; it still counts as present.
    void pickUp(int index);
    // Puts a slot centred on (x, y) and shows it (dropping a picked-up target).
    void placeCentre(int index, double x, double y);

    // Every slot with the template first, as a copy, and the table set back to such a copy: the
    // counters follow.
    const std::vector<TargetSlot>& allSlots() const { return slots_; }
    void restore(const std::vector<TargetSlot>& copy);

    // Gives the template and every slot the new diameter around its own centre.
    void resizeAll(double diameter);

    // The target number of a slot (ordinal among the visible slots), 0 for a hidden slot.
    int numberOf(int index) const;
    // The slot of target number k (1-based), 0 when there is none.
    int slotOfNumber(int number) const;

    // Strictly inside the bounding square of a visible slot.
    bool hits(int index, double x, double y) const;
    std::vector<int> hitSlots(double x, double y) const;

private:
    void publish();

    AppState& state_;
    std::vector<TargetSlot> slots_;
    int live_ = 0;
};

} // namespace tintara
