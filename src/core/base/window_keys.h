#pragma once
// The program's windows by key: the caption each one bears, and how the tool windows follow the
// program's activation.
#include <array>
#include <string>
#include <string_view>

namespace tintara {

// Window show commands.
enum ShowCommand : int { kSwHide = 0, kSwNormal = 1, kSwShow = 5, kSwMinimize = 6 };

// The caption of a window key, or the empty text for a key the program does not know.
std::string WindowCaption(std::string_view key);

// The tool windows ShowToolWindows reaches by key, in the order it reaches them. The auto-detect
// windows share one caption and are reached one by one after these.
inline constexpr std::array<const char*, 14> kToolWindowKeys = {
    "objPnt",       "objColor",    "frmDiametr",  "frmRandom",  "frmZoom",     "frmCalculate",  "frmWhiteBalance",
    "frmViewHTML",  "frmDlgSave1", "frmDlgSave2", "frmDlgSave3", "frmFileDir", "frmAutoPalett", "frmAutoShColor"};

inline constexpr const char* kAutoDetectName = "frmAutoDetect";

// What the tool windows do when the window in front bears this caption: kSwShow when it is one of
// the program's ("Tintara" at the start, any case), kSwHide for any other caption, -1 (nothing)
// when the caption is empty.
int ToolWindowsCommandFor(std::string_view foregroundCaption);

} // namespace tintara
