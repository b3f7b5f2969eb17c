#pragma once
// Where the main window goes from the position and size stored in the profile: a damaged or
// foreign profile may hold any number, and the window must still open whole on a screen.
namespace tintara {

struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The window's smallest side when its stored size is smaller, as the program always kept it.
inline constexpr int kMinWindowSide = 100;

// Pixels of a stored twips value (integer division, as stored values were written), kept within
// what any screen can show so that huge or non-finite numbers never overflow.
int StoredTwipsToPixels(double twips, int twipsPerPixel);

// The stored rectangle fitted to the available area of a screen: each side no larger than the
// area's (and no smaller than kMinWindowSide unless the area is smaller), then moved the least
// so that the whole window lies inside the area.
WindowRect FitWindowToArea(const WindowRect& stored, const WindowRect& area);

} // namespace tintara
