/*
 * Resolves colour values, including system colour codes, to RGB channels, and derives hue,
 * saturation and lightness, a readable text colour and HTML hex text from them. Non-negative
 * values are plain colours; a negative value other than -1 is a system code whose low byte indexes
 * the current system colour table.
 */
#include "core/colour/colour_math.h"

#include "core/colour/system_colours.h"

#include <cstdio>

namespace tintara {

namespace {

constexpr uint32_t kSystemCodeBit = 0x80000000u;

} // namespace

ColorValue ColorToSysColor(ColorValue colour)
{
    if (colour < 0)
        return colour;
    const auto& table = systemColours();
    for (int i = 0; i < kSystemColourCount; ++i) {
        // When several system colours share a value, the lowest index wins.
        if (table[static_cast<size_t>(i)] == colour)
            return static_cast<ColorValue>(kSystemCodeBit | static_cast<uint32_t>(i));
    }
    return -1;
}

ResolvedColor ColorToRGB(ColorValue colour)
{
    // A plain colour that happens to match a system colour becomes that code and resolves back
    // to itself, so only genuine codes change here: a plain colour is not looked up at all.
    ColorValue resolved = colour;
    if (colour < 0) {
        const ColorValue code = ColorToSysColor(colour);
        if (code != -1)
            resolved = systemColour(static_cast<int>(static_cast<uint32_t>(code) & 255u));
    }
    ResolvedColor out;
    out.value = resolved;
    out.R = static_cast<int16_t>(redOf(resolved));
    out.G = static_cast<int16_t>(greenOf(resolved));
    out.B = static_cast<int16_t>(blueOf(resolved));
    return out;
}

double MaxOf3(double a, double b, double c)
{
    if (a > b)
        return a > c ? a : c;
    return c > b ? c : b;
}

double MinOf3(double a, double b, double c)
{
    if (a < b)
        return a < c ? a : c;
    return c < b ? c : b;
}

HSL RGBToHSL(int R, int G, int B)
{
    const double r = R / 255.0;
    const double g = G / 255.0;
    const double b = B / 255.0;
    const double max = MaxOf3(r, g, b);
    const double min = MinOf3(r, g, b);
    HSL out;
    // Example: yellow (255, 255, 0) gives L 0.5, S 1 / (1 + 0) = 1 and H 1; greys return with H
    // and S 0.
    out.L = (max + min) / 2;
    if (max == min)
        return out;
    const double d = max - min;
    out.S = out.L <= 0.5 ? d / (max + min) : d / (2 - max - min);
    if (r == max)
        out.H = (g - b) / d;
    else if (g == max)
        out.H = 2 + (b - r) / d;
    else
        out.H = 4 + (r - g) / d;
    return out;
}

ColorValue ContrastTextColor(ColorValue background)
{
    const ResolvedColor c = ColorToRGB(background);
    // Each channel must exceed 182: (200, 200, 183) gets black, (200, 200, 182) white.
    if (c.R > 182 && c.G > 182 && c.B > 182)
        return 0;
    return rgbColor(255, 255, 255);
}

std::string ColorToHTML(ColorValue colour)
{
    // Six hex digits plus the terminating null fit in eight bytes.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", redOf(colour), greenOf(colour), blueOf(colour));
    return buf;
}

} // namespace tintara
