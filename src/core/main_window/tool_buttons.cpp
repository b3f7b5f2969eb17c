#include "core/main_window/tool_buttons.h"

namespace tintara {

const std::array<ToolButtonInfo, kToolButtons> kToolButtonTable = {{
    {14, 120, "Auto detect objects"},
    {15, 600, "Select area"},
    {2, 1080, "Insert and move targets"},
    {11, 1560, "Random targets"},
    {1, 2040, "Move targets"},
    {0, 2520, "Find targets "},
    {3, 3000, "Clear one target"},
    {12, 3480, "Clear all targets"},
    {13, 3960, "Zoom"},
    {9, 4440, "Diameter"},
    {8, 4920, "Number of random targets"},
    {6, 5400, "White balance"},
    {4, 5880, "Sort method and target colours"},
    {5, 6360, "Preview and histogram"},
    {10, 6840, "Calculate"},
    {7, -1, "Load picture"},
}};

const ToolButtonInfo& ToolButton(int index)
{
    for (const ToolButtonInfo& b : kToolButtonTable)
        if (b.index == index)
            return b;
    return kToolButtonTable.back();
}

ToolCommand ToolCommandFor(int index)
{
    switch (index) {
    case 0:
        return {ToolCommandKind::FindMode, {}, false};
    case 4:
        return {ToolCommandKind::LoadWindows, {"objColor", "objPnt"}, false};
    case 5:
        return {ToolCommandKind::LoadWindows, {"frmViewHTML"}, true};
    case 6:
        return {ToolCommandKind::WhiteBalance, {"frmWhiteBalance"}, true};
    case 7:
        return {ToolCommandKind::OpenPicture, {}, false};
    case 8:
        return {ToolCommandKind::LoadWindows, {"frmRandom"}, false};
    case 9:
        return {ToolCommandKind::LoadWindows, {"frmDiametr"}, false};
    case 10:
        return {ToolCommandKind::LoadWindows, {"frmCalculate"}, false};
    case 11:
        return {ToolCommandKind::RandomTargets, {}, false};
    case 12:
        return {ToolCommandKind::ClearAllTargets, {}, false};
    case 13:
        return {ToolCommandKind::LoadWindows, {"frmZoom"}, false};
    case 14:
        return {ToolCommandKind::AutoDetect, {}, false};
    case 15:
        return {ToolCommandKind::SelectArea, {}, false};
    default:
        return {};
    }
}

ToolStrip::ToolStrip() { value_[14] = 2; }

bool ToolStrip::click(int i)
{
    if (busy_ || i < 0 || i >= kToolButtons)
        return false;
    busy_ = true;
    for (int j = 0; j < kToolButtons; ++j)
        value_[static_cast<size_t>(j)] = j == i ? 1 : 0;
    mode_ = i;
    busy_ = false;
    return true;
}

void ToolStrip::pictureLoaded()
{
    enabled_.fill(true);
    enabled_[1] = false;
    enabled_[3] = false;
}

void ToolStrip::targetsInserted()
{
    enabled_[1] = true;
    enabled_[3] = true;
    enabled_[10] = true;
}

void ToolStrip::targetsPlaced()
{
    targetsInserted();
    enabled_[13] = false;
}

void ToolStrip::allTargetsCleared() { enabled_[13] = true; }

} // namespace tintara
