#include "io/slide/slide_overview.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tintara {

namespace {

// Rows of the level read at once: a band of at most this many pixels.
constexpr int64_t kBandPixels = int64_t{1} << 22;

} // namespace

int SlideOverviewLevel(const SlideFile& slide, int longestSide)
{
    const std::vector<SlideLevel>& levels = slide.levels();
    if (levels.empty())
        return -1;
    const SlideLevel& smallest = levels.back();
    if (smallest.width <= 0 || smallest.height <= 0 || smallest.width > kLargestOverviewLevel / smallest.height)
        return -1;
    int chosen = static_cast<int>(levels.size()) - 1;
    while (chosen > 0 && std::max(levels[static_cast<size_t>(chosen)].width, levels[static_cast<size_t>(chosen)].height) < longestSide) {
        const SlideLevel& larger = levels[static_cast<size_t>(chosen - 1)];
        if (larger.width <= 0 || larger.height <= 0 || larger.width > kLargestSharperOverviewLevel / larger.height)
            break;
        --chosen;
    }
    return chosen;
}

QImage ReadSlideOverview(SlideFile& slide, int longestSide, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (!slide.isOpen() || slide.levels().empty())
        return fail(slide.error().empty() ? "no slide is open" : slide.error());
    const int level = SlideOverviewLevel(slide, longestSide);
    if (level < 0)
        return fail("its smallest level is too large to be read for an overview");
    const SlideLevel& shown = slide.levels()[static_cast<size_t>(level)];
    const double scale = std::min(1.0, static_cast<double>(std::max(longestSide, 1)) /
                                           static_cast<double>(std::max(shown.width, shown.height)));
    const int width = std::max(1, static_cast<int>(std::lround(static_cast<double>(shown.width) * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(shown.height) * scale)));
    QImage overview(width, height, QImage::Format_RGB32);
    if (overview.isNull())
        return fail("not enough memory");
    overview.fill(Qt::white);
    QPainter painter(&overview);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int64_t bandRows = std::max<int64_t>(1, kBandPixels / shown.width);
    for (int64_t top = 0; top < shown.height; top += bandRows) {
        const int64_t rows = std::min(bandRows, shown.height - top);
        const QImage band = slide.readRegion(level, 0, top, static_cast<int>(shown.width), static_cast<int>(rows));
        if (band.isNull())
            return fail(slide.error());
        const QRectF target(0, static_cast<double>(top) * scale, width, static_cast<double>(rows) * scale);
        painter.drawImage(target, band);
    }
    painter.end();
    return overview;
}

} // namespace tintara
