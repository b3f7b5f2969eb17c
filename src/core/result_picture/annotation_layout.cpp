/*
 * Computes the pixel positions of the header, legend, remark and score parts of an annotated
 * result picture, and builds the header text and the circle of a single result mark.
 * LayoutAnnotation first places every part at fixed coordinates. It then adds one legend row per
 * named type, grows the legend box by that height and shifts the remark and score parts down by
 * the same amount. markRadius gives the legend marks, the named-type marks and MarkCircleOf the
 * same radius rule.
 */
#include "core/result_picture/annotation_layout.h"

#include "core/result_picture/result_lines.h"

#include <cstdio>

namespace tintara {

namespace {

constexpr int kBoxLeft = 10;
constexpr int kBoxRight = 230;
constexpr int kTextLeft = 15;
constexpr int kLineStep = 11;
constexpr int kRemarkLineStep = 14; // the boxes below the remark move down by this per remark line
constexpr int kNameLineStep = 12;   // the legend grows by this per named type

void moveDown(AnnotationText& text, int dy) { text.y += dy; }
void moveDown(AnnotationBox& box, int dy)
{
    box.top += dy;
    box.bottom += dy;
}

// The radius is half the mark height less one pixel, so a height of 10 gives a radius of 4.
double markRadius(int markHeight) { return markHeight / 2.0 - 1; }

} // namespace

std::string AnnotationHeaderText(int day, int month, int year)
{
    char date[16];
    std::snprintf(date, sizeof date, "%02d.%02d.%02d", day % 100, month % 100, year % 100);
    return "Tintara V" + std::to_string(TINTARA_VERSION_MAJOR) + "." + std::to_string(TINTARA_VERSION_MINOR) + "." +
           std::to_string(TINTARA_VERSION_PATCH) + "  " + date;
}

MarkCircle MarkCircleOf(const ResultMark& mark, int typeIndex, int markHeight)
{
    return {mark.left + markHeight / 2.0, mark.top + markHeight / 2.0, markRadius(markHeight), mark.fill,
            ResultMarkBorder(typeIndex)};
}

AnnotationLayout LayoutAnnotation(const AnnotationContent& content)
{
    AnnotationLayout layout;
    layout.header = {10, 8, content.header};
    layout.legendBox = {kBoxLeft, 22, kBoxRight, 47};
    for (int t = 0; t < kTypeIndexCount; ++t) {
        const auto i = static_cast<size_t>(t);
        // Each type gets a 30-pixel column: for t = 2 the count text starts at x 82 and its mark
        // centre is at x 78.
        layout.legend[i].count = {22 + 30 * t, 30, " " + content.typeCounts[i]};
        layout.legend[i].mark = {18.0 + 30 * t, 35, markRadius(kResultMarkSize), ResultMarkFill(t),
                                 ResultMarkBorder(t)};
    }

    const int n = static_cast<int>(content.remarkLines.size());
    if (n > 0) {
        // The box grows 14 pixels per line although lines are only 11 apart: with two lines it
        // runs from 50 to 99, and the last line starts at 81.
        layout.remarkBox = AnnotationBox{kBoxLeft, 50, kBoxRight, 71 + kRemarkLineStep * n};
        layout.remarkTitle = {kTextLeft, 56, kRemarkTitle};
        for (int i = 1; i <= n; ++i)
            layout.remarkLines.push_back(
                {kTextLeft, 70 + kLineStep * (i - 1), content.remarkLines[static_cast<size_t>(i - 1)]});
    }

    if (content.scoreBox) {
        const int below = kRemarkLineStep * n;
        // With no remark, the score box takes the remark box's place; with n lines it starts three
        // pixels below the remark bottom of 71 + 14n, so n = 2 gives 102 to 147.
        layout.scoreBox = n == 0 ? AnnotationBox{kBoxLeft, 53, kBoxRight, 101}
                                 : AnnotationBox{kBoxLeft, 74 + below, kBoxRight, 119 + below};
        layout.scoreTitle = {kTextLeft, n == 0 ? 56 : 78 + below, kScoreTitle};
        const int firstY = n == 0 ? 60 : 82 + below;
        int i = 1;
        for (const std::string& line : content.scoreLines)
            layout.scoreLines.push_back({kTextLeft, firstY + kLineStep * i++, TrimLeadingBlanks(line)});
    }

    const int legendBottom = layout.legendBox.bottom;
    for (int t = 0; t < 6; ++t) {
        const std::string& name = content.typeNames[static_cast<size_t>(t)];
        if (name.empty())
            continue;
        // Rows are counted by the names already placed, so a type without a name leaves no gap.
        const int top = legendBottom + 2 + kNameLineStep * static_cast<int>(layout.namedTypes.size());
        layout.namedTypes.push_back({{28, top, std::to_string(t + 1) + ". " + name},
                                     {18.0, top + 5.0, markRadius(kResultMarkSize), ResultMarkFill(t), ResultMarkBorder(t)}});
    }
    if (!layout.namedTypes.empty()) {
        // Two named types give 2 * 12 + 2 = 26, which moves the legend bottom from 47 to 73 and
        // each remark and score item 26 pixels lower.
        const int extra = kNameLineStep * static_cast<int>(layout.namedTypes.size()) + 2;
        layout.legendBox.bottom += extra;
        if (layout.remarkBox)
            moveDown(*layout.remarkBox, extra);
        moveDown(layout.remarkTitle, extra);
        for (AnnotationText& line : layout.remarkLines)
            moveDown(line, extra);
        if (layout.scoreBox)
            moveDown(*layout.scoreBox, extra);
        moveDown(layout.scoreTitle, extra);
        for (AnnotationText& line : layout.scoreLines)
            moveDown(line, extra);
    }
    return layout;
}

} // namespace tintara
