#pragma once
// The detection window's small rules apart from its widgets: where each new window goes, which
// commands are on at each moment, the radius box, the measured radius, the etalon captions, the
// texts it shows, its scroll ranges and the folder of its setup files.
#include "core/base/numbers.h"

#include <string>
#include <utility>
#include <vector>

namespace tintara {

// Window n (0 for the first open one) of the detection windows, in twips.
struct TwipsPlace {
    int left = 0;
    int top = 0;
};
TwipsPlace AutoDetectPlacement(int openWindows, int screenWidthTwips, int windowWidthTwips);

// The command buttons 0..18 and the two adjustment sliders at the moments that set them.
enum class DetectionMoment { AfterClear, RunStarted, AfterRun };
struct CommandEnabling {
    std::vector<int> enabled;
    std::vector<int> disabled;
    bool slidersEnabled = false; // only meaningful when slidersChanged
    bool slidersChanged = false;
};
CommandEnabling CommandEnablingAt(DetectionMoment moment);
inline constexpr int kDetectionCommands = 19;

// The radius boxes take 2..15; anything else is clamped with a notice.
struct RadiusCheck {
    int value = 0;
    bool clamped = false;
};
RadiusCheck ValidateRadiusText(const std::string& text);
inline constexpr const char* kRadiusNotice = "Interval Size value it is Min>=2[pix] and Max<=15[pix].";

// Half the length of the measuring line, rounded halves to even.
int MeasuredRadius(double dx, double dy);

// The captions beside etalon 0 and etalon 1: "Max" beside the larger value (etalon 0 on a tie).
std::pair<std::string, std::string> EtalonCaptions(ColorValue etalon0, ColorValue etalon1);

std::string TransferQuestion(int results);
std::string PictureSizeText(double width, double height);
std::string MousePositionText(double x, double y);
// What a colour pick at (x, y) averaged: the pixels of a circle of the target diameter in the
// square whose top-left corner is the picked point (not a square centred on it).
std::string EtalonPickText(int x, int y, int diameter);
inline constexpr const char* kProcessStopped = "Process stopped!";
// After a run that found no object: Transfer stays disabled.
inline constexpr const char* kNothingDetected =
    "No objects were found, so there is nothing to transfer. Try other etalon colours or sizes.";

// A scroll bar over a picture side seen through a frame of the inner size.
struct ScrollRange {
    int maximum = 0;
    int largeStep = 0;
    int smallStep = 0;
    bool visible = true;
};
ScrollRange AutoDetectScrollRange(int pictureSide, int frameInner, int twipsPerPixel);
// An arrow key moves a scroll bar by 10 within 0..maximum.
int ScrolledBy(int value, int delta, int maximum);

// The folder of the setup files for the Sort methods window's current tab caption.
std::string AutoDetectSetupFolder(const std::string& programPath, const std::string& tabCaption);

// The grey picker: cell n (0..16) is grey 16 n, 256 read as 255; the cell showing a colour,
// -1 when none; the colour of a slider position.
ColorValue GreyCellColour(int cell);
int GreyCellOf(ColorValue colour);
ColorValue GreySliderColour(int position);
inline constexpr int kGreyCells = 17;

} // namespace tintara
