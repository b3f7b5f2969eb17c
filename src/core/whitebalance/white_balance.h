#pragma once
// White-balance correction: in the one channel in which the chosen white is strictly strongest,
// every pixel loses the amount by which that channel of the white exceeds the weaker of its
// other two channels (never below 0). A white without a strictly strongest channel changes
// nothing.
#include "core/picture/pixel_source.h"
#include "core/picture/paint_surface.h"

#include <functional>
#include <string>

namespace tintara {

struct WhiteShifts {
    int R = 0, G = 0, B = 0;   // the chosen white, split
    bool setsSliders = false;  // all three channels non-zero: the sliders follow the white
    int pR = 0, pG = 0, pB = 0; // at most one is not 0
    ColorValue correctedWhite() const { return rgbColor(255 - pR, 255 - pG, 255 - pB); }
    // "255,235,255": the corrected white as the window shows it.
    std::string intensText() const;
};

WhiteShifts ComputeShifts(ColorValue white);

// The corrected colour of one pixel.
ColorValue CorrectColour(ColorValue pixel, const WhiteShifts& shifts);

struct CorrectHooks {
    std::function<void()> pumpEvents;        // once per column
    std::function<bool()> stopRequested;     // checked once per column
    std::function<void(int percent)> progress;
};

// Paints every pixel of source, corrected, onto destination, column by column. Returns false when
// a stop was requested before the last column.
bool CorrectPicture(const PixelSource& source, PaintSurface& destination, const WhiteShifts& shifts,
                    const CorrectHooks& hooks = {});

} // namespace tintara
