#pragma once
// Where the annotation block (header, legend, remark and score boxes) of a result picture goes so
// that it covers no target, number or result mark: the first corner of the picture free of them,
// else a strip added below or beside the picture, whichever adds fewer pixels.
#include "core/result_picture/annotation_layout.h"

#include <vector>

namespace tintara {

struct AnnotationPlace {
    int dx = 0, dy = 0;        // the layout moves by this
    int width = 0, height = 0; // of the result picture: the picture's, or with the strip added
    bool strip() const { return width > pictureWidth || height > pictureHeight; }
    int pictureWidth = 0, pictureHeight = 0;
};

// The block the layout takes at its own place, with the margin left and above it kept on every
// side: from (0, 0) to right and bottom inclusive.
AnnotationBox AnnotationExtent(const AnnotationLayout& layout);

// keepClear: what must stay visible (both corners belong to a box), picture pixels.
AnnotationPlace PlaceAnnotation(int width, int height, const AnnotationBox& extent,
                                const std::vector<AnnotationBox>& keepClear);

// The layout moved by (dx, dy).
AnnotationLayout MovedLayout(AnnotationLayout layout, int dx, int dy);

} // namespace tintara
