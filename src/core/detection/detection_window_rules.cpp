/*
 * Stateless rules of the auto-detect window, each mapping its arguments to a value the window
 * applies. They cover where a new window goes, which commands are on at each moment, the radius
 * box and measured radius, captions and shown texts, scroll ranges, the setup folder, and the grey
 * picker's colours.
 */
#include "core/detection/detection_window_rules.h"

#include "core/program/app_state.h"
#include "core/program/setup_file_rules.h"

#include <algorithm>
#include <cmath>

namespace tintara {

TwipsPlace AutoDetectPlacement(int openWindows, int screenWidthTwips, int windowWidthTwips)
{
    // Each further window moves 300 twips left and 230 down: on a 15000-twip screen a 6000-twip
    // window goes to 8850, 230 when none is open and to 8550, 460 when one is.
    return {screenWidthTwips - windowWidthTwips - 150 - 300 * openWindows, 230 + 230 * openWindows};
}

CommandEnabling CommandEnablingAt(DetectionMoment moment)
{
    switch (moment) {
    case DetectionMoment::AfterClear:
        // The lists hold command button indices to turn on and off; during a run only command 1 is
        // turned on and the sliders are left as they are.
        return {{0, 5, 6, 11, 13}, {1, 10, 12}, true, true};
    case DetectionMoment::RunStarted:
        return {{1}, {}, false, false};
    case DetectionMoment::AfterRun:
        return {{5, 10, 11, 12}, {1}, true, true};
    }
    // Reached only for a value outside the enum, which turns nothing on or off.
    return {};
}

RadiusCheck ValidateRadiusText(const std::string& text)
{
    const double value = leadingNumber(text);
    // Values at or below 1 become 2 and above 15 become 15, both flagged; otherwise halves round
    // to even, e.g. 7.5 gives 8 and 6.5 gives 6.
    if (value <= 1)
        return {2, true};
    if (value > 15)
        return {15, true};
    return {static_cast<int>(roundHalfEven(value)), false};
}

int MeasuredRadius(double dx, double dy)
{
    // Half the line length: dx 6 and dy 8 give a line of 10 and a radius of 5.
    return static_cast<int>(roundHalfEven(std::sqrt(dx * dx + dy * dy) / 2));
}

std::pair<std::string, std::string> EtalonCaptions(ColorValue etalon0, ColorValue etalon1)
{
    if (etalon1 <= etalon0)
        return {"Max", "Min"};
    return {"Min", "Max"};
}

std::string TransferQuestion(int results)
{
    return "Do you want transfer " + std::to_string(results) + " points (" + std::to_string(kMaxTargets) +
           " MAX) on main picture?";
}

std::string PictureSizeText(double width, double height)
{
    return "Size picture: " + formatReal(width) + "x" + formatReal(height) + " [pix]";
}

std::string MousePositionText(double x, double y)
{
    return "  X=" + formatReal(x) + ", Y=" + formatReal(y);
}

ScrollRange AutoDetectScrollRange(int pictureSide, int frameInner, int twipsPerPixel)
{
    ScrollRange r;
    // maximum is the part of the side the frame hides, 0 when it shows it all: side 1000 in a
    // frame of 400 gives 600, with a large step of 133. A frame under 3 takes the small step as
    // its large step, and the bar is hidden only when the frame is wider than the picture by more
    // than 5.
    r.maximum = std::max(0, pictureSide - frameInner);
    r.smallStep = twipsPerPixel;
    r.largeStep = frameInner / 3;
    if (r.largeStep <= 0)
        r.largeStep = r.smallStep;
    r.visible = !(frameInner > pictureSide + 5);
    return r;
}

// A negative maximum is treated as 0.
int ScrolledBy(int value, int delta, int maximum) { return std::clamp(value + delta, 0, std::max(0, maximum)); }

std::string AutoDetectSetupFolder(const std::string& programPath, const std::string& tabCaption)
{
    // A caption whose folder is "u n s o r t" counts as no sort method chosen.
    const bool methodChosen = SetupFolderOfCaption(tabCaption) != "u n s o r t";
    return SetupStartFolder(programPath, kOpenAutoDetect, tabCaption, methodChosen);
}

ColorValue GreyCellColour(int cell)
{
    // Cell 16 would be 256, so it is capped to 255, white.
    const int v = std::min(16 * cell, 255);
    return rgbColor(v, v, v);
}

int GreyCellOf(ColorValue colour)
{
    // Only the exact greys of the cells match; any other colour gives -1.
    for (int cell = kGreyCells - 1; cell >= 0; --cell)
        if (GreyCellColour(cell) == colour)
            return cell;
    return -1;
}

ColorValue GreySliderColour(int position)
{
    // Positions outside 0..255 are clamped to the nearer end.
    const int v = std::clamp(position, 0, 255);
    return rgbColor(v, v, v);
}

std::string EtalonPickText(int x, int y, int diameter)
{
    const std::string d = std::to_string(diameter);
    return "Etalon colour: average of a circle " + d + " px across in the square from " + std::to_string(x) + ";" +
           std::to_string(y) + " to " + std::to_string(x + diameter) + ";" + std::to_string(y + diameter);
}

} // namespace tintara
