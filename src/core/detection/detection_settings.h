#pragma once
// The inputs of one detection run and the arithmetic of the pixel-count limits.
#include "core/base/numbers.h"

#include <string>
#include <utility>

namespace tintara {

struct DetectionSettings {
    ColorValue etalon0 = kUnsetColor; // the two ends of the colour range, in either order
    ColorValue etalon1 = 0;
    int step = 3;                     // grid spacing and neighbour distance, 1..5
    int radius0 = 4;                  // the Min and Max Feret radii as shown
    int radius1 = 10;
    int count0 = 3;                   // the two pixel counts as shown
    int count1 = 27;
    bool reduction = false;           // a palette reduction is in force
    bool debugging = false;
};

// step times the number of grid points (a, b), a and b = 0, s, 2s, ... up to radius, that lie
// strictly inside the circle of that radius around (radius, radius). A step below 1 counts 0.
int PixelCount(int radius, int step);

// The captions before count 0 and count 1: "Min" before the smaller one.
std::pair<std::string, std::string> CountCaptions(int count0, int count1);

} // namespace tintara
