#pragma once
// Colour arithmetic shared by every part of the program: splitting colour values, hue /
// saturation / lightness, readable text colours and HTML colour text.
//
// Hue stays in sextants (-1 <= H < 5: 0 red, 2 green, 4 blue, magenta-reds below 0); it is never
// turned into degrees anywhere in the program.
#include "core/base/numbers.h"

#include <cstdint>
#include <string>

namespace tintara {

struct ResolvedColor {
    ColorValue value = 0; // the colour after resolving a system colour code
    int16_t R = 0;
    int16_t G = 0;
    int16_t B = 0;
};

struct HSL {
    double H = 0;
    double S = 0;
    double L = 0;
};

// Resolves a system colour code (negative, not -1) through the system colour table and splits
// the result; bits 24-31 are ignored, so -1 (a pixel outside the picture) splits to white.
ResolvedColor ColorToRGB(ColorValue colour);

// The system colour code (top bit set, index in the low byte) whose current colour equals the
// value; a negative value comes back unchanged; -1 when no system colour matches.
ColorValue ColorToSysColor(ColorValue colour);

double MaxOf3(double a, double b, double c);
double MinOf3(double a, double b, double c);

// Ties for the largest channel go to red, then green, which is why yellow is 1 and magenta -1.
HSL RGBToHSL(int R, int G, int B);
inline HSL RGBToHSL(const ResolvedColor& c) { return RGBToHSL(c.R, c.G, c.B); }

// Black (0) on light backgrounds (every channel above 182), white otherwise.
ColorValue ContrastTextColor(ColorValue background);

// "RRGGBB" in upper-case hexadecimal, from the low three bytes.
std::string ColorToHTML(ColorValue colour);

} // namespace tintara
