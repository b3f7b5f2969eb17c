#pragma once
// A window with a title bar of the desktop's opens with that bar on the screen: its client area is
// placed so that the whole frame (title bar and borders) lies in the screen's available area.
#include "core/main_window/window_placement.h"

namespace tintara {

// The desktop's frame around a client area, in pixels.
struct FrameMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The client rectangle moved the least (and made smaller only where the frame would not fit at
// all) so that the frame lies inside area; a client whose frame already lies inside stays.
WindowRect FitFramedWindow(const WindowRect& client, const FrameMargins& frame, const WindowRect& area);

} // namespace tintara
