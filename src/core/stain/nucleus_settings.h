#pragma once
// How nuclei are found on the hematoxylin amounts: the background taken away (opening by
// reconstruction with a disk), the rest smoothed (Gaussian) and thresholded (Otsu's threshold, or a
// fixed one), holes filled, touching nuclei split from markers at least some distance apart,
// objects kept by area and by their mean hematoxylin, and each nucleus grown into its cell.
//
// Lengths and areas are in pixels, or in micrometres when the picture says how large its pixels
// are; InPixels turns the latter into the former.
#include <optional>
#include <string>

namespace tintara {

struct NucleusSettings {
    double backgroundRadius = 15;     // of the disk the background is opened with; 0: no background taken away
    double smoothing = 1.5;           // sigma of the Gaussian; 0: no smoothing
    std::optional<double> threshold;  // fixed threshold on the background-free hematoxylin (OD); Otsu's when unset
    double markerDistance = 4;        // least distance between the markers of two nuclei
    double minArea = 25;              // objects kept: area in this range (square pixels or micrometres)
    double maxArea = 1000;
    double minHematoxylin = 0.05;     // and mean hematoxylin at least this (OD)
    double cellGrowth = 5;            // the cell: the nucleus grown by this much, never into another cell
    bool inMicrons = false;           // lengths in micrometres, areas in square micrometres

    bool operator==(const NucleusSettings&) const = default;
};

// Checks the settings (each in its range, the smallest area not above the largest) and gives them in
// pixels: divided by the pixel size (micrometres per pixel), areas by its square. Settings in
// micrometres need a pixel size above 0. False with the reason otherwise.
bool InPixels(const NucleusSettings& settings, double micronsPerPixel, NucleusSettings& pixels, std::string& error);

} // namespace tintara
