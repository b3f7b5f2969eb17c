#pragma once
// How nuclei are found on the stain amounts: the background taken away (opening by
// reconstruction with a disk), the rest smoothed (Gaussian) and thresholded (Otsu's threshold, or a
// fixed one), holes filled, touching nuclei split from markers at least some distance apart (and
// pieces of one nucleus joined again), objects kept by area and by their mean stain, and each
// nucleus grown into its cell.
//
// Lengths and areas are in micrometres by default: a picture that says how large its pixels are
// (or is given a pixel size) is measured at that size, so the same tissue gives the same nuclei
// at any magnification. A picture without a pixel size is taken at 0.5 micrometres per pixel (a
// 20x scan), which gives the pixel sizes the settings have always had (a disk of 15 pixels, and
// so on). Settings may also be fixed in pixels, or demand a pixel size; InPixels turns any of them
// into pixels.
#include <optional>
#include <string>

namespace tintara {

enum class NucleusUnit {
    Auto,    // micrometres where the pixel size is known, else at the nominal pixel size
    Pixels,  // pixels, whatever the picture's pixel size
    Microns, // micrometres; a picture without a pixel size is refused
};

// The pixel size taken for a picture that gives none, micrometres per pixel.
inline constexpr double kNominalMicronsPerPixel = 0.5;

struct NucleusSettings {
    // Micrometres (square micrometres for the areas) unless unit says pixels.
    double backgroundRadius = 7.5;    // of the disk the background is opened with; 0: no background taken away
    double smoothing = 0.75;          // sigma of the Gaussian; 0: no smoothing
    std::optional<double> threshold;  // fixed threshold on the background-free nucleus stain (OD); Otsu's when unset
    double markerDistance = 1;        // least distance between the markers of two nuclei
    double minArea = 6.25;            // objects kept: area in this range
    double maxArea = 250;
    double minHematoxylin = 0.05;     // and mean nucleus stain at least this (OD)
    double cellGrowth = 2.5;          // the cell: the nucleus grown by this much, never into another cell
    NucleusUnit unit = NucleusUnit::Auto;

    bool operator==(const NucleusSettings&) const = default;
};

// The defaults in a unit: the micrometres above, or for pixels the same at the nominal pixel size
// (15, 1.5, 2, 25 to 1000 and 5 pixels).
NucleusSettings DefaultNucleusSettings(NucleusUnit unit);

// The same settings in another unit, lengths and areas converted at micronsPerPixel (the nominal
// size when it is not above 0); Auto and Microns are both micrometres.
NucleusSettings InUnit(const NucleusSettings& settings, NucleusUnit unit, double micronsPerPixel = 0);

// The unit's name as setup files write it: auto, px, um.
const char* NucleusUnitName(NucleusUnit unit);

// Checks the settings (each in its range, the smallest area not above the largest) and gives them in
// pixels: divided by the pixel size (micrometres per pixel), areas by its square. Settings in Microns
// need a pixel size above 0; Auto ones take the nominal size without it and then say so in note
// (left empty otherwise). False with the reason otherwise.
bool InPixels(const NucleusSettings& settings, double micronsPerPixel, NucleusSettings& pixels, std::string& error,
              std::string* note = nullptr);

} // namespace tintara
