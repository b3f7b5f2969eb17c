#pragma once
// Where the annotations of a saved result picture go: the header, the legend box with the count
// and mark colour of each type, the optional remark and score boxes, and the result marks. All
// positions are pixels of the displayed picture; boxes include both corner pixels.
#include "core/targets/target_marks.h"
#include "core/base/numbers.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tintara {

struct AnnotationBox {
    int left, top, right, bottom; // both corners belong to the box
};

// A text whose top-left corner is at (x, y).
struct AnnotationText {
    int x, y;
    std::string text;
};

struct MarkCircle {
    double centreX, centreY, radius;
    ColorValue fill, border;
};

struct LegendEntry {
    AnnotationText count;
    MarkCircle mark;
};

struct AnnotationLayout {
    AnnotationText header;
    AnnotationBox legendBox;
    std::array<LegendEntry, kTypeIndexCount> legend;
    // One line under the counts per named type: its mark and "n. name".
    std::vector<LegendEntry> namedTypes;
    std::optional<AnnotationBox> remarkBox;
    AnnotationText remarkTitle;
    std::vector<AnnotationText> remarkLines;
    std::optional<AnnotationBox> scoreBox;
    AnnotationText scoreTitle;
    std::vector<AnnotationText> scoreLines;
};

// Titles of the two optional boxes, drawn bold and underlined in this colour.
inline constexpr const char* kRemarkTitle = "Remark:";
inline constexpr const char* kScoreTitle = "Score:";
inline constexpr ColorValue kAnnotationTitleColour = 0x00FF0000;
// The header and box lines take the desktop's tooltip-text colour.
inline constexpr int kTooltipTextSystemIndex = 23;

struct AnnotationContent {
    std::string header;
    std::array<std::string, kTypeIndexCount> typeCounts;
    std::vector<std::string> remarkLines; // already cut, see SplitRemarkLines
    std::vector<std::string> scoreLines;  // lines of the score file
    bool scoreBox = false;
    std::array<std::string, 6> typeNames; // "" for a type without a name of its own
};

// The legend box grows by a line for each named type; the boxes below it move down with it.
AnnotationLayout LayoutAnnotation(const AnnotationContent& content);

// "Perlomat V" with the program version, two blanks and the date as DD.MM.YY.
std::string AnnotationHeaderText(int day, int month, int year);

// The circle a result mark leaves in the saved picture, in its type's border colour.
MarkCircle MarkCircleOf(const ResultMark& mark, int typeIndex, int markHeight = kResultMarkSize);

} // namespace tintara
