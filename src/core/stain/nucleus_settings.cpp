/*
 * Converts nucleus settings between units and checks them in pixels. scaled multiplies lengths by
 * a factor and areas by its square. InUnit uses it to move between the micrometre units (Auto,
 * Microns) and Pixels at a given or nominal pixel size. InPixels converts to pixels at the
 * picture's size, holds Auto settings at the largest lengths, and then checks every value. It
 * writes its output only when all the checks pass.
 */
#include "core/stain/nucleus_settings.h"

#include "core/base/numbers.h"

#include <algorithm>
#include <cmath>

namespace tintara {

namespace {

// The largest lengths in pixels: beyond them the disk and Gaussian kernels would take longer than
// any nucleus needs, and a slide's fields would need margins as large.
constexpr double kMaxRadius = 100;
constexpr double kMaxSmoothing = 20;
constexpr double kMaxMarkerDistance = 100;
constexpr double kMaxGrowth = 100;

// The bounds are inclusive, and NaN or infinity fails. The message names the value and the allowed
// range.
bool inRange(double value, double low, double high, const char* what, std::string& error)
{
    if (std::isfinite(value) && value >= low && value <= high)
        return true;
    error = std::string("The ") + what + " is " + formatReal(value) + "; it must lie between " + formatReal(low) +
            " and " + formatReal(high) + " pixels.";
    return false;
}

// Auto and Microns both count as micrometres; only Pixels does not.
bool inMicrons(NucleusUnit unit) { return unit != NucleusUnit::Pixels; }

// Lengths multiplied by factor, areas by its square.
NucleusSettings scaled(NucleusSettings s, double factor)
{
    s.backgroundRadius *= factor;
    s.smoothing *= factor;
    s.markerDistance *= factor;
    s.cellGrowth *= factor;
    // For the nominal 0.5 micrometres per pixel the factor is 2: a radius of 7.5 becomes 15, and
    // the areas 6.25 and 250 become 25 and 1000.
    s.minArea *= factor * factor;
    s.maxArea *= factor * factor;
    return s;
}

} // namespace

// The defaults are written in micrometres (unit Auto). With micronsPerPixel left at 0 they are
// converted at the nominal size.
NucleusSettings DefaultNucleusSettings(NucleusUnit unit) { return InUnit(NucleusSettings{}, unit); }

NucleusSettings InUnit(const NucleusSettings& settings, NucleusUnit unit, double micronsPerPixel)
{
    // A pixel size that is zero, negative, NaN or infinite falls back to the nominal size.
    const double size = micronsPerPixel > 0 && std::isfinite(micronsPerPixel) ? micronsPerPixel : kNominalMicronsPerPixel;
    NucleusSettings s = settings;
    // Values change only when crossing between micrometres and pixels; Auto to Microns only
    // changes the unit.
    if (inMicrons(settings.unit) && !inMicrons(unit))
        s = scaled(s, 1 / size);
    else if (!inMicrons(settings.unit) && inMicrons(unit))
        s = scaled(s, size);
    s.unit = unit;
    return s;
}

const char* NucleusUnitName(NucleusUnit unit)
{
    switch (unit) {
    case NucleusUnit::Pixels:
        return "px";
    case NucleusUnit::Microns:
        return "um";
    case NucleusUnit::Auto:
        // Auto, and any value not listed, gives "auto".
        break;
    }
    return "auto";
}

bool InPixels(const NucleusSettings& settings, double micronsPerPixel, NucleusSettings& pixels, std::string& error,
              std::string* note)
{
    const bool known = micronsPerPixel > 0 && std::isfinite(micronsPerPixel);
    if (note)
        note->clear();
    // Only Microns refuses an unknown pixel size. Auto carries on at the nominal size and says so
    // in the note, and Pixels needs no size at all.
    if (settings.unit == NucleusUnit::Microns && !known) {
        error = "The nucleus sizes are given in micrometres, but the picture does not say how large its pixels are.";
        return false;
    }
    NucleusSettings p = settings;
    if (inMicrons(settings.unit)) {
        // At 0.25 micrometres per pixel a radius of 7.5 becomes 30 pixels, and a least area of
        // 6.25 becomes 100.
        p = scaled(settings, 1 / (known ? micronsPerPixel : kNominalMicronsPerPixel));
        if (!known && note)
            *note = "the picture gives no pixel size, so the nucleus sizes were taken in pixels, as at " +
                    formatReal(kNominalMicronsPerPixel) + " micrometres per pixel";
    }
    // Only Auto settings are held at the bounds. The marker distance is also raised to at least 1:
    // at 2 micrometres per pixel, 1 becomes 0.5 and then 1. Settings in Pixels or Microns beyond
    // the bounds are refused below instead.
    if (settings.unit == NucleusUnit::Auto) {
        // Sizes chosen for tissue reach what the pixels allow on pictures of very fine or coarse
        // pixels (a slide's low levels): held at the bounds rather than refused.
        p.backgroundRadius = std::min(p.backgroundRadius, kMaxRadius);
        p.smoothing = std::min(p.smoothing, kMaxSmoothing);
        p.markerDistance = std::clamp(p.markerDistance, 1.0, kMaxMarkerDistance);
        p.cellGrowth = std::min(p.cellGrowth, kMaxGrowth);
    }
    p.unit = NucleusUnit::Pixels;
    // The checks run in order and stop at the first failure, whose message is the one left in
    // error.
    if (!inRange(p.backgroundRadius, 0, kMaxRadius, "background radius", error) ||
        !inRange(p.smoothing, 0, kMaxSmoothing, "smoothing", error) ||
        !inRange(p.markerDistance, 1, kMaxMarkerDistance, "distance between markers", error) ||
        !inRange(p.cellGrowth, 0, kMaxGrowth, "cell growth", error))
        return false;
    // Equal least and largest areas pass, and NaN in either fails.
    if (!std::isfinite(p.minArea) || !std::isfinite(p.maxArea) || p.minArea < 0 || p.minArea > p.maxArea) {
        error = "The nucleus areas run from " + formatReal(p.minArea) + " to " + formatReal(p.maxArea) +
                " pixels; the smallest must be 0 or more and not above the largest.";
        return false;
    }
    // The least mean hematoxylin is only checked for being a number; it has no range.
    if (!std::isfinite(p.minHematoxylin)) {
        error = "The least mean hematoxylin of a nucleus is not a number.";
        return false;
    }
    if (p.threshold && !std::isfinite(*p.threshold)) {
        error = "The nucleus threshold is not a number.";
        return false;
    }
    // pixels is written only here, so a failed call leaves it as it was.
    pixels = p;
    return true;
}

} // namespace tintara
