#pragma once
// The zoom levels of the displayed picture and the size label that shows them. Levels 0..7 keep
// the numbers stored settings have always used (200 % down to 25 %, 4 being 100 %); the larger
// levels and "Fit" (the whole picture in the window) came later and follow them.
#include <array>
#include <string>
#include <string_view>

namespace tintara {

inline constexpr int kZoomLevels = 12;
inline constexpr int kDefaultZoomLevel = 4; // 100 %
inline constexpr int kFitZoomLevel = 11;
inline constexpr int kLargestZoomPercent = 800;

// "200", "175", "150", "125", "100", "75", "50", "25", "800", "400", "300", "Fit" for 0..11; the
// empty text otherwise.
std::string ZoomText(int index);
// The index of an exact match of one of the zoom texts; 0 for any other text.
int ZoomIndexOf(std::string_view text);

// The levels from the largest picture to the smallest, as the zoom window lists them.
const std::array<int, kZoomLevels>& ZoomLevelOrder();
// The level one step larger (in) or smaller (out) than the level; -1 at the end or for no level.
int ZoomLevelIn(int level);
int ZoomLevelOut(int level);

// The level one step larger (in) or smaller (out) than the level, with Fit at the percent it
// shows the picture at (fitPercent): the nearest level beyond that percent, Fit among them, a
// fixed level before Fit at the same percent; -1 when there is none.
int ZoomLevelStep(int level, bool in, int fitPercent);

// The percentage that shows a picture whole in a view: the smaller of the two sides' shares,
// whole percents rounded down, 1 at least and 800 at most.
int FitZoomPercent(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight);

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
