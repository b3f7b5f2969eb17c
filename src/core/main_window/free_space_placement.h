#pragma once
// Where a window that is about to be shown goes so that it keeps clear of the main window's menu
// and tool buttons and, where the screen has room, of every window already shown.
#include "core/main_window/window_placement.h"

#include <vector>

namespace tintara {

struct FreeSpaceRequest {
    // The screen's area for windows (without panels), in screen pixels.
    WindowRect area;
    // What the window must never cover: the main window's title, menu and tool-button strip.
    std::vector<WindowRect> kept;
    // The windows already shown, the main window's frame among them; covered only when the
    // screen has no room elsewhere, and then as little as possible.
    std::vector<WindowRect> shown;
    // What the user works on (the part of the picture on view): covered only where no place keeps
    // clear of it and of the shown windows, and then as little as possible.
    std::vector<WindowRect> work;
    // Windows covered only where no place keeps clear of the shown ones and the work (the main
    // window around its picture): a tool window never goes over another to spare these.
    std::vector<WindowRect> background;
    // Where the window would go by its own rule (left, top) and its outer size (width, height).
    WindowRect wanted;
    // The least outer height the window can take; a window that can be shorter is made shorter
    // when that is the only way to keep clear of the kept areas. 0: its height is fixed.
    int minHeight = 0;
};

// The window's new rectangle (its width unchanged). The wanted place is kept when it lies on the
// screen and covers nothing; otherwise the nearest place on the screen that covers no kept area,
// the least of the shown windows, then the least of the work, then of the background wins. A window too tall to keep clear of the kept areas
// anywhere is made as much shorter as that needs, down to its least height; a window larger than
// the area starts at its top left.
WindowRect PlaceOnFreeSpace(const FreeSpaceRequest& request);

// The area two rectangles share; 0 when they do not meet.
long long OverlapArea(const WindowRect& a, const WindowRect& b);

} // namespace tintara
