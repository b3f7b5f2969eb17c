#pragma once
// The average colour of one target: the pixels of its circle inside its bounding square.
//
// Positions. Targets sit at real coordinates once the picture is zoomed, but pixels are whole.
// The rule every sampler of targets follows: the real top and left of the bounding square are
// rounded once, half to even (roundHalfEven), and from then on everything is done on those
// integer positions. The square spans rows top .. top + D and columns left .. left + D, both ends
// included; pixel (x, y) is sampled when
//     (x - (left + D/2))^2 + (y - (top + D/2))^2 < (D/2)^2
// with D/2 a real half (so for odd D the centre falls between pixels).
//
// A circle too small to hold a pixel that way (D = 0 or 1) samples the single pixel
// (left + D div 2, top + D div 2) instead, so a tiny target still shows the colour under it
// rather than black.
//
// A position outside the picture reads as -1 and so counts as white. When nothing at all is
// sampled (a negative diameter) the average cannot be taken and the result is black (0).
// A pixel that cannot be read is left out; a second one in the same target gives black and is
// reported to notices (none: it only gives black).
#include "core/picture/pixel_source.h"

#include "core/base/notices.h"

namespace tintara {

ColorValue AverageTargetColour(const PixelSource& picture, int top, int left, int diameter,
                              NoticeService* notices = nullptr);

// The same for a target at real coordinates: top and left are rounded half to even first.
ColorValue DetectRGBColorAt(const PixelSource& picture, double top, double left, int diameter,
                            NoticeService* notices = nullptr);

} // namespace tintara
