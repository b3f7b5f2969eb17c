#include "core/main_window/zoom.h"

#include "core/base/numbers.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tintara {

namespace {
constexpr std::array<const char*, kZoomLevels> kZoomTexts = {"200", "175", "150", "125", "100", "75", "50", "25"};
}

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
