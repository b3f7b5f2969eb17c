#pragma once
// Regions written as GeoJSON that QuPath imports as annotations (File > Import objects) and that
// regions_geojson_reader.h reads back to the same regions: one FeatureCollection, each region a
// Feature with a UUID id, its Polygon or MultiPolygon in QuPath's plane (see region.h; no shift),
// and as properties objectType "annotation", its name, its classification (name and colour), its
// measurements, and "exclusion": true when it is marked as one. Coordinates are the shortest
// decimals that read back as the same numbers, with a point whatever the locale.
#include "core/regions/region.h"

#include <string>
#include <string_view>
#include <vector>

namespace tintara {

// A region's id made from seed (the picture, say) and its place in the list: a UUID (version 8,
// from SHA-256), the same for the same seed and place on every run.
std::string StableRegionId(std::string_view seed, size_t index);

// The text of the file. A region without an id is given StableRegionId(idSeed, its index).
std::string RegionsGeoJson(const std::vector<Region>& regions, std::string_view idSeed);

// The colour a class is shown in where the file gives none: QuPath's own for its standard classes,
// a steady colour made from the name for others.
std::array<int, 3> ClassColour(std::string_view className);

} // namespace tintara
