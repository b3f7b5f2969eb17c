#pragma once
// The eight zoom levels of the displayed picture and the size label that shows them.
#include <string>
#include <string_view>

namespace tintara {

inline constexpr int kZoomLevels = 8;
inline constexpr int kDefaultZoomLevel = 4; // 100 %

// "200", "175", "150", "125", "100", "75", "50", "25" for 0..7; the empty text otherwise.
std::string ZoomText(int index);
// The index of an exact match of one of the zoom texts; 0 for any other text.
int ZoomIndexOf(std::string_view text);

// The zoom level a stored "cdZoomSetting" gives: its number, or 4 when it is empty.
int ZoomLevelFromSetting(const std::string& stored);

// One side of the displayed picture at zoom z (percent - 100), rounded.
int ZoomedSide(int original, double z);

inline constexpr const char* kNoPictureSizeLabel = "Size picture: 0x0 [pix]";
// "Size picture: 640x480 [pix], Zoom: 100 [%]".
std::string SizeLabelText(long long width, long long height, const std::string& zoomText);
// The label up to its first "Zoom" (any case), then "Zoom: " and the zoom text and " [%]".
std::string ReplaceZoomInLabel(const std::string& label, const std::string& zoomText);

} // namespace tintara
