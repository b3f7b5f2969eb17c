#pragma once
// Regions read from GeoJSON as QuPath exports its annotations (File > Export objects as GeoJSON),
// and as other tools write polygons: a FeatureCollection, a single Feature, QuPath's plain array
// of features, or a bare Polygon or MultiPolygon.
//
// - A region is a feature whose geometry is a Polygon or a MultiPolygon (holes kept; polygons of a
//   GeometryCollection are taken too). Its class is properties.classification's name (QuPath's
//   "names" of a derived class joined by ": ", or a classification given as plain text), its name
//   properties.name, its id the feature's id, its measurements properties.measurements (an object
//   of numbers, or QuPath's older list of name and value), and properties.exclusion (true) marks
//   it as an exclusion.
// - Only annotations are regions: a feature whose properties.objectType is anything but
//   "annotation" (detections, cells, tiles), or whose id is QuPath's older class name of such an
//   object ("PathDetectionObject", "PathCellObject", "PathTileObject"), is left out with a note;
//   so are point and line annotations and features with no geometry. A feature without
//   objectType is taken as an annotation, as other tools' polygons come without one.
// - Coordinates are taken as they are written (see region.h): QuPath's plane, no shift.
//
// Nothing doubtful is taken silently: a ring that is not closed, has fewer than four points or a
// coordinate beyond any picture, coordinates nested other than GeoJSON nests them, more points in
// all than kMaxRegionVertices, text that is no JSON (NaN included), or a file holding no region
// at all refuse the file with a message naming it and the feature ("regions.geojson, feature 3
// ("Tumor"): ring 1 is not closed ..."). Validity (a ring that crosses itself) and the picture's
// edge are checked when the regions are joined for a picture (region_set.h).
#include "core/regions/region.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tintara {

// How many points (ring corners, the closing ones included) one file's regions may hold in all.
inline constexpr size_t kMaxRegionVertices = 1'000'000;
// How large a regions file may be; it is read whole.
inline constexpr size_t kMaxRegionsFileBytes = size_t{1} << 30;
// How far from the picture's corner a coordinate may lie: a thousand times the largest slide.
inline constexpr double kMaxRegionCoordinate = 1e9;

struct RegionsRead {
    std::vector<Region> regions; // in the order written
    std::vector<std::string> notes; // what was left out, and why
};

// Reads the regions of GeoJSON text; fileName is how messages and the regions name the file.
bool ReadRegionsGeoJson(std::string_view text, const std::string& fileName, RegionsRead& read, std::string& error,
                        size_t maxVertices = kMaxRegionVertices);

// The same for a file (a regular file of at most kMaxRegionsFileBytes), named by its path.
bool ReadRegionsFile(const std::string& path, RegionsRead& read, std::string& error);

} // namespace tintara
