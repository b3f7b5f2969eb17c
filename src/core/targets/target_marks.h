#pragma once
// How targets and their result marks look: the marking colours chosen by "cdCheckSetting", the
// fill and border colours of the seven result-mark types, the cross-hair around the selected
// target and where a target's number sits.
#include "core/targets/target_table.h"
#include "core/base/numbers.h"

#include <array>
#include <vector>

namespace tintara {

struct MarkingColours {
    ColorValue circle; // target circle border
    ColorValue number; // target number on the picture
    ColorValue mapNumber; // number labels of the colour map
};

// Option 1 draws light yellow circles with green numbers; anything else black with red.
MarkingColours TargetMarkingColours(int option);

// Result marks of type index t (0..5 the colour types, 6 the unclassified targets). A mark colour
// the setup in use gives a type takes the place of the standard one.
inline constexpr int kTypeIndexCount = 7;
ColorValue ResultMarkFill(int typeIndex);
ColorValue StandardMarkFill(int typeIndex); // whatever the setup gives
ColorValue ResultMarkBorder(int typeIndex);
inline constexpr int kResultMarkSize = 10;

struct LineSegment {
    double x1, y1, x2, y2;
};

// The four short dark red lines around a target's centre.
inline constexpr ColorValue kCrossHairColour = 0x000080;
inline constexpr int kCrossHairWidth = 2;
std::array<LineSegment, 4> CrossHairLines(const TargetSlot& target);

// The one-pixel outline drawn around target numbers so that they read on any tissue: white
// around a dark number colour, black around a light one.
ColorValue NumberHaloColour(ColorValue number);

// Top-left of a target's number label: bottom-left at the circle's top-right corner.
struct LabelPlace {
    double left, top;
};
LabelPlace NumberLabelPlace(const TargetSlot& target, double labelHeight);

struct ResultMark {
    double left, top; // top-left, picture pixels
    ColorValue fill;
};

// The result marks of the last calculation, per type index. TypeMarkCount(t + 1) of the shared
// state keeps the upper bound n of the marks 1..n of each type.
class ResultMarks {
public:
    explicit ResultMarks(AppState& state);

    // Mark n of type t centred on a target whose bounding square starts at (left, top).
    void add(int typeIndex, double targetLeft, double targetTop, double targetSize, ColorValue fill);
    // ClearResultMarks: removes every mark of the type and sets the upper bound back to 0.
    void clear(int typeIndex);
    void clearAll();

    const std::vector<ResultMark>& of(int typeIndex) const { return marks_.at(static_cast<size_t>(typeIndex)); }
    bool empty() const;

    // Whether the marks of a type are shown on the screen; new marks of a cleared type are.
    void setShown(int typeIndex, bool shown);
    bool shown(int typeIndex) const;

private:
    AppState& state_;
    std::array<std::vector<ResultMark>, kTypeIndexCount> marks_;
    std::array<bool, kTypeIndexCount> hidden_{};
};

} // namespace tintara
