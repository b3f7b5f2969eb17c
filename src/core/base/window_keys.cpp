/*
 * Maps window keys to captions through a fixed table. It also decides from the foreground window's
 * caption whether the tool windows show or hide, by matching the program's name at the caption's
 * start in any case.
 */
#include "core/base/window_keys.h"

#include <cctype>
#include <utility>

namespace tintara {

namespace {

constexpr std::pair<const char*, const char*> kCaptions[] = {
    {"objLumiview", "Tintara"},
    {"objColor", "Tintara, Sort methods"},
    {"objPnt", "Tintara, Targets colour"},
    {"frmCalculate", "Tintara, Calculate"},
    {"frmWhiteBalance", "Tintara, WB"},
    {"frmStains", "Tintara, Stains"},
    {"frmViewHTML", "Tintara, HTML view"},
    {"frmDiametr", "Tintara, Diameter"},
    {"frmRandom", "Tintara, Random"},
    {"frmZoom", "Tintara, Zoom"},
    {"frmTargetsList", "Tintara, Targets list"},
    {"frmAutoDetect", "Tintara, Autodetect objects"},
    {"frmAutoPalett", "Tintara, Select Color"},
    {"frmAutoShColor", "Tintara, Shift Color"},
    {"frmDlgSave1", "Tintara, save setup file..."},
    {"frmDlgSave2", "Tintara, open setup file..."},
    {"frmDlgSave3", "Tintara, open setup white balance"},
    {"frmFileDir", "Tintara, open file picture ..."},
    {"frmSlideField", "Tintara, open slide field ..."},
};

} // namespace

std::string WindowCaption(std::string_view key)
{
    // A linear scan of the table; an unknown key falls through to the empty text.
    for (const auto& [k, caption] : kCaptions)
        if (key == k)
            return caption;
    return {};
}

int ToolWindowsCommandFor(std::string_view caption)
{
    if (caption.empty())
        return -1;
    constexpr std::string_view prefix = "tintara";
    if (caption.size() < prefix.size())
        return kSwHide;
    // Only the caption is lowered, so the prefix must stay lower-case. "TINTARA, Zoom" gives
    // kSwShow, while "Tint" (too short) and "Notepad" give kSwHide.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(caption[i])) != prefix[i])
            return kSwHide;
    return kSwShow;
}

} // namespace tintara
