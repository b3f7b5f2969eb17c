#include "core/colour/system_colours.h"

namespace tintara {

namespace {

SystemColourTable& table()
{
    static SystemColourTable current = defaultSystemColours();
    return current;
}

} // namespace

const SystemColourTable& defaultSystemColours()
{
    static const SystemColourTable colours = {
        rgbColor(200, 200, 200), // 0 scroll bar
        rgbColor(58, 110, 165),  // 1 desktop
        rgbColor(10, 36, 106),   // 2 active caption
        rgbColor(128, 128, 128), // 3 inactive caption
        rgbColor(212, 208, 200), // 4 menu
        rgbColor(255, 255, 255), // 5 window background
        rgbColor(0, 0, 0),       // 6 window frame
        rgbColor(0, 0, 0),       // 7 menu text
        rgbColor(0, 0, 0),       // 8 window text
        rgbColor(255, 255, 255), // 9 caption text
        rgbColor(212, 208, 200), // 10 active border
        rgbColor(212, 208, 200), // 11 inactive border
        rgbColor(128, 128, 128), // 12 application workspace
        rgbColor(10, 36, 106),   // 13 highlight
        rgbColor(255, 255, 255), // 14 highlighted text
        rgbColor(212, 208, 200), // 15 button face
        rgbColor(128, 128, 128), // 16 button shadow
        rgbColor(128, 128, 128), // 17 grey text
        rgbColor(0, 0, 0),       // 18 button text
        rgbColor(212, 208, 200), // 19 inactive caption text
        rgbColor(255, 255, 255), // 20 button highlight
        rgbColor(64, 64, 64),    // 21 dark 3D shadow
        rgbColor(212, 208, 200), // 22 3D light
        rgbColor(0, 0, 0),       // 23 tooltip text
        rgbColor(255, 255, 225), // 24 tooltip background
    };
    return colours;
}

const SystemColourTable& systemColours() { return table(); }

void setSystemColours(const SystemColourTable& colours) { table() = colours; }

ColorValue systemColour(int index)
{
    if (index < 0 || index >= kSystemColourCount)
        return 0;
    return table()[static_cast<size_t>(index)];
}

} // namespace tintara
