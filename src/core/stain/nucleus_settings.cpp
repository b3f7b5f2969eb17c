#include "core/stain/nucleus_settings.h"

#include "core/base/numbers.h"

#include <cmath>

namespace tintara {

namespace {

// The largest lengths in pixels: beyond them the disk and Gaussian kernels would take longer than
// any nucleus needs, and a slide's fields would need margins as large.
constexpr double kMaxRadius = 100;
constexpr double kMaxSmoothing = 20;
constexpr double kMaxMarkerDistance = 100;
constexpr double kMaxGrowth = 100;

bool inRange(double value, double low, double high, const char* what, std::string& error)
{
    if (std::isfinite(value) && value >= low && value <= high)
        return true;
    error = std::string("The ") + what + " is " + formatReal(value) + "; it must lie between " + formatReal(low) +
            " and " + formatReal(high) + " pixels.";
    return false;
}

} // namespace

bool InPixels(const NucleusSettings& settings, double micronsPerPixel, NucleusSettings& pixels, std::string& error)
{
    NucleusSettings p = settings;
    if (settings.inMicrons) {
        if (!(micronsPerPixel > 0) || !std::isfinite(micronsPerPixel)) {
            error = "The nucleus sizes are given in micrometres, but the picture does not say how large its pixels are.";
            return false;
        }
        p.backgroundRadius /= micronsPerPixel;
        p.smoothing /= micronsPerPixel;
        p.markerDistance /= micronsPerPixel;
        p.cellGrowth /= micronsPerPixel;
        p.minArea /= micronsPerPixel * micronsPerPixel;
        p.maxArea /= micronsPerPixel * micronsPerPixel;
        p.inMicrons = false;
    }
    if (!inRange(p.backgroundRadius, 0, kMaxRadius, "background radius", error) ||
        !inRange(p.smoothing, 0, kMaxSmoothing, "smoothing", error) ||
        !inRange(p.markerDistance, 1, kMaxMarkerDistance, "distance between markers", error) ||
        !inRange(p.cellGrowth, 0, kMaxGrowth, "cell growth", error))
        return false;
    if (!std::isfinite(p.minArea) || !std::isfinite(p.maxArea) || p.minArea < 0 || p.minArea > p.maxArea) {
        error = "The nucleus areas run from " + formatReal(p.minArea) + " to " + formatReal(p.maxArea) +
                " pixels; the smallest must be 0 or more and not above the largest.";
        return false;
    }
    if (!std::isfinite(p.minHematoxylin)) {
        error = "The least mean hematoxylin of a nucleus is not a number.";
        return false;
    }
    if (p.threshold && !std::isfinite(*p.threshold)) {
        error = "The nucleus threshold is not a number.";
        return false;
    }
    pixels = p;
    return true;
}

} // namespace tintara
