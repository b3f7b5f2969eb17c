/*
 * Finds where the annotation block can go in a result picture without covering any box that must
 * stay visible. AnnotationExtent measures the block with margins, PlaceAnnotation picks an offset
 * and possibly enlarges the picture, and MovedLayout applies that offset to every part of the
 * layout. Corners of the picture are tried first; when none is free or the picture is too small, a
 * strip is added below or beside it.
 */
#include "core/result_picture/annotation_place.h"

#include <algorithm>

namespace tintara {

namespace {

bool overlaps(const AnnotationBox& a, const AnnotationBox& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void move(AnnotationBox& box, int dx, int dy)
{
    box.left += dx;
    box.right += dx;
    box.top += dy;
    box.bottom += dy;
}

void move(AnnotationText& text, int dx, int dy)
{
    text.x += dx;
    text.y += dy;
}

} // namespace

AnnotationBox AnnotationExtent(const AnnotationLayout& layout)
{
    int right = layout.legendBox.right;
    int bottom = layout.legendBox.bottom;
    for (const auto& box : {layout.remarkBox, layout.scoreBox})
        if (box) {
            right = std::max(right, box->right);
            bottom = std::max(bottom, box->bottom);
        }
    // The same margin right as the boxes keep left, and below as the header keeps above.
    return {0, 0, right + layout.legendBox.left, bottom + layout.header.y};
}

AnnotationPlace PlaceAnnotation(int width, int height, const AnnotationBox& extent,
                                const std::vector<AnnotationBox>& keepClear)
{
    AnnotationPlace place;
    place.width = place.pictureWidth = width;
    place.height = place.pictureHeight = height;
    // Adding 1 turns the inclusive corners into sizes, so an extent right of 240 means a block 241
    // pixels wide.
    const int w = extent.right + 1, h = extent.bottom + 1;
    if (width >= w && height >= h) {
        // Top-left first (where the annotation always stood), then the other corners.
        const int corners[4][2] = {{0, 0}, {width - w, 0}, {0, height - h}, {width - w, height - h}};
        for (const auto& corner : corners) {
            AnnotationBox block = extent;
            move(block, corner[0], corner[1]);
            if (std::none_of(keepClear.begin(), keepClear.end(),
                             [&](const AnnotationBox& b) { return overlaps(block, b); })) {
                place.dx = corner[0];
                place.dy = corner[1];
                return place;
            }
        }
    }
    // A strip of its own: below the picture or beside it, whichever adds fewer pixels.
    const long long below = static_cast<long long>(std::max(width, w)) * (height + h);
    const long long beside = static_cast<long long>(width + w) * std::max(height, h);
    if (below <= beside) {
        place.dy = height;
        place.width = std::max(width, w);
        place.height = height + h;
    } else {
        place.dx = width;
        place.width = width + w;
        place.height = std::max(height, h);
    }
    return place;
}

// The layout is taken by value and returned moved. The two titles are moved even when their box is
// absent, and mark centres are doubles, so they are shifted field by field.
AnnotationLayout MovedLayout(AnnotationLayout layout, int dx, int dy)
{
    move(layout.header, dx, dy);
    move(layout.legendBox, dx, dy);
    for (LegendEntry& entry : layout.legend) {
        move(entry.count, dx, dy);
        entry.mark.centreX += dx;
        entry.mark.centreY += dy;
    }
    for (LegendEntry& entry : layout.namedTypes) {
        move(entry.count, dx, dy);
        entry.mark.centreX += dx;
        entry.mark.centreY += dy;
    }
    if (layout.remarkBox)
        move(*layout.remarkBox, dx, dy);
    move(layout.remarkTitle, dx, dy);
    for (AnnotationText& line : layout.remarkLines)
        move(line, dx, dy);
    if (layout.scoreBox)
        move(*layout.scoreBox, dx, dy);
    move(layout.scoreTitle, dx, dy);
    for (AnnotationText& line : layout.scoreLines)
        move(line, dx, dy);
    return layout;
}

} // namespace tintara
