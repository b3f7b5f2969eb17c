#pragma once
// A region of a picture: a named, classed area, drawn, read from a file or found on the picture,
// made of one or more polygons with holes. Regions whose class is an exclusion class, or that are
// marked as exclusions, are cut out of every other region.
//
// Coordinates: one convention for every region read, found, kept and written. A region lies in
// the picture's plane with the top-left corner of the picture at (0, 0), x to the right and y
// down, one unit a pixel, so that the pixel in column i and row j is the square from (i, j) to
// (i + 1, j + 1) and its centre is (i + 0.5, j + 0.5). This is QuPath's convention, and the one
// every GeoJSON file of the program is written in: regions are read and written without a shift.
// The program's own pixel positions (targets, nuclei) name the pixel itself, so (i, j) there is
// (i + 0.5, j + 0.5) here; the locator and the counting helpers take pixel positions and make
// that step themselves. Slides give regions in pixels of their full-resolution level (level 0).
// A region found on a smaller level scales to level 0 by its downsample alone, since pixel edges
// stay pixel edges.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintara {

struct RegionPoint {
    double x = 0;
    double y = 0;
    bool operator==(const RegionPoint&) const = default;
};

// A closed ring: at least four points, the last one the first again.
using RegionRing = std::vector<RegionPoint>;

struct RegionPolygon {
    RegionRing outline;
    std::vector<RegionRing> holes;
    bool operator==(const RegionPolygon&) const = default;
};

// A number carried with a region to and from files (QuPath's measurements).
struct RegionMeasurement {
    std::string name;
    double value = 0;
    bool operator==(const RegionMeasurement&) const = default;
};

struct Region {
    std::string id;        // a UUID, kept from the file read or given when written
    std::string name;      // what the user called it; may be empty
    std::string className; // its classification's name ("Tumor", "Ignore*"); empty for none
    bool exclusion = false; // marked as an exclusion whatever its class
    std::optional<std::array<int, 3>> colour; // red, green, blue as the file gave them
    std::vector<RegionPolygon> polygons;      // one, or several (a MultiPolygon)
    std::vector<RegionMeasurement> measurements;
    // Where it came from, for messages: the file's name and the feature's number there (from 1).
    // A region of no file is named by its number in the list (sourceFeature).
    std::string sourceFile;
    int sourceFeature = 0;
};

// The classes cut out of every other region: "Exclude", and every class whose name begins with
// "Ignore" (QuPath's "Ignore*"), compared without regard to case.
bool IsExclusionClass(std::string_view className);

// Whether a region is cut out of the others: marked so, or of an exclusion class.
bool IsExclusion(const Region& region);

// How messages name a region: `regions.geojson, feature 3 ("Tumor")`, or `region 2 ("Tumor")`
// for one of no file; the name in quotes is its name, else its class, else left out.
std::string RegionLabel(const Region& region);

// Every point of every ring, the closing ones included.
size_t VertexCount(const Region& region);

// The region with every coordinate multiplied by factor (a slide level's downsample).
Region ScaledRegion(const Region& region, double factor);

// A coordinate as the shortest decimal that reads back as the same number, with a point whatever
// the locale: how regions are written and how messages give places.
std::string CoordinateText(double v);

// An area in square pixels as square millimetres, for pixels of the given width and height in
// micrometres.
double AreaMm2(double areaPx, double micrometresPerPixelX, double micrometresPerPixelY);

} // namespace tintara
