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

// The slide's smallest level, scaled down (never up) to fit longestSide pixels on its longer
// side. A null picture when there is none, with error saying why.
QImage ReadSlideOverview(SlideFile& slide, int longestSide, std::string* error = nullptr);

} // namespace tintara
