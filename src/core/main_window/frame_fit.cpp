#include "core/main_window/frame_fit.h"

#include <algorithm>

namespace tintara {

WindowRect FitFramedWindow(const WindowRect& client, const FrameMargins& frame, const WindowRect& area)
{
    const int extraWidth = frame.left + frame.right, extraHeight = frame.top + frame.bottom;
    WindowRect outer{client.left - frame.left, client.top - frame.top, client.width + extraWidth,
                     client.height + extraHeight};
    outer.width = std::min(outer.width, area.width);
    outer.height = std::min(outer.height, area.height);
    // Right and bottom first, then left and top: a window larger than the area keeps its title
    // bar and left edge on the screen.
    outer.left = std::min(outer.left, area.left + area.width - outer.width);
    outer.top = std::min(outer.top, area.top + area.height - outer.height);
    outer.left = std::max(outer.left, area.left);
    outer.top = std::max(outer.top, area.top);
    return {outer.left + frame.left, outer.top + frame.top, std::max(1, outer.width - extraWidth),
            std::max(1, outer.height - extraHeight)};
}

} // namespace tintara
