#pragma once
// The overview of a whole slide: its smallest level reduced to a small picture, read a band of
// rows at a time so that memory follows the overview and never the level.
#include "io/slide/slide_file.h"

#include <QImage>
#include <string>

namespace tintara {

// The most pixels a smallest level may have to be read for an overview; a slide whose smallest
// level is larger (a huge picture of one level) has none, as reading it would take too long.
inline constexpr int64_t kLargestOverviewLevel = int64_t{1} << 28;
// The most pixels a larger level may have to be read instead of the smallest.
inline constexpr int64_t kLargestSharperOverviewLevel = int64_t{1} << 24;

// The level an overview of longestSide pixels is read from: the smallest level, or, when that
// has fewer pixels on its longer side (pyramids often go down to a tile or two, too coarse to
// place a field on), the smallest larger one that has enough, up to kLargestSharperOverviewLevel
// pixels. -1 when the smallest level is over kLargestOverviewLevel pixels.
int SlideOverviewLevel(const SlideFile& slide, int longestSide);

// That level scaled down (never up) to fit longestSide pixels on its longer side. A null picture
// when there is none, with error saying why.
QImage ReadSlideOverview(SlideFile& slide, int longestSide, std::string* error = nullptr);

} // namespace tintara
