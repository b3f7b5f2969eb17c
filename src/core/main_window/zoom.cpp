#include "core/main_window/zoom.h"

#include "core/base/numbers.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tintara {

namespace {
constexpr std::array<const char*, kZoomLevels> kZoomTexts = {"200", "175", "150", "125", "100", "75",
                                                             "50",  "25",  "800", "400", "300", "Fit"};
constexpr std::array<int, kZoomLevels> kOrder = {8, 9, 10, 0, 1, 2, 3, 4, 5, 6, 7, kFitZoomLevel};

int placeInOrder(int level)
{
    for (int i = 0; i < kZoomLevels; ++i)
        if (kOrder[static_cast<size_t>(i)] == level)
            return i;
    return -1;
}
} // namespace

std::string ZoomText(int index)
{
    if (index < 0 || index >= kZoomLevels)
        return {};
    return kZoomTexts[static_cast<size_t>(index)];
}

int ZoomIndexOf(std::string_view text)
{
    for (int i = 0; i < kZoomLevels; ++i)
        if (text == kZoomTexts[static_cast<size_t>(i)])
            return i;
    return 0;
}

const std::array<int, kZoomLevels>& ZoomLevelOrder() { return kOrder; }

int ZoomLevelIn(int level)
{
    const int at = placeInOrder(level);
    return at > 0 ? kOrder[static_cast<size_t>(at - 1)] : -1;
}

int ZoomLevelOut(int level)
{
    const int at = placeInOrder(level);
    return at >= 0 && at + 1 < kZoomLevels ? kOrder[static_cast<size_t>(at + 1)] : -1;
}

int ZoomLevelStep(int level, bool in, int fitPercent)
{
    if (level < 0 || level >= kZoomLevels)
        return -1;
    auto percentOf = [fitPercent](int l) {
        return l == kFitZoomLevel ? fitPercent : static_cast<int>(leadingNumber(ZoomText(l)));
    };
    const int from = percentOf(level);
    int best = -1;
    for (int l = 0; l < kZoomLevels; ++l) {
        const int p = percentOf(l);
        if (l == level || (in ? p <= from : p >= from))
            continue;
        const bool nearer = best < 0 || (in ? p < percentOf(best) : p > percentOf(best));
        const bool fixedBeforeFit = best == kFitZoomLevel && p == percentOf(best);
        if (nearer || fixedBeforeFit)
            best = l;
    }
    return best;
}

int FitZoomPercent(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || viewWidth <= 0 || viewHeight <= 0)
        return 100;
    const long long byWidth = 100LL * viewWidth / pictureWidth;
    const long long byHeight = 100LL * viewHeight / pictureHeight;
    return static_cast<int>(std::clamp<long long>(std::min(byWidth, byHeight), 1, kLargestZoomPercent));
}

int ZoomLevelFromSetting(const std::string& stored)
{
    if (stored.empty())
        return kDefaultZoomLevel;
    return static_cast<int>(leadingNumber(stored));
}

int ZoomedSide(int original, double z) { return static_cast<int>(roundHalfEven(original * (1.0 + z / 100.0))); }

std::string SizeLabelText(long long width, long long height, const std::string& zoomText)
{
    return "Size picture: " + std::to_string(width) + "x" + std::to_string(height) + " [pix], Zoom: " + zoomText + " [%]";
}

std::string ReplaceZoomInLabel(const std::string& label, const std::string& zoomText)
{
    std::string lower = label;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t at = lower.find("zoom");
    return label.substr(0, at == std::string::npos ? label.size() : at) + "Zoom: " + zoomText + " [%]";
}

} // namespace tintara
