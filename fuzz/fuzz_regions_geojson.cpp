// Regions files (GeoJSON as QuPath and other tools write it): the reader; what it read, written
// and read back, must be the same regions; and the check and join of those regions on a picture,
// with GEOS, and points counted in them.
#include "core/regions/region_counts.h"
#include "core/regions/regions_geojson_reader.h"
#include "core/regions/regions_geojson_writer.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tintara;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RegionsRead read;
    std::string error;
    // A lower limit of points than a file may hold, so that each input stays quick.
    constexpr size_t kPoints = 20000;
    if (!ReadRegionsGeoJson(text, "fuzz.geojson", read, error, kPoints))
        return 0;
    RegionsRead again;
    if (!ReadRegionsGeoJson(RegionsGeoJson(read.regions, "fuzz"), "again.geojson", again, error, kPoints) ||
        again.regions.size() != read.regions.size())
        std::abort();
    for (size_t k = 0; k < read.regions.size(); ++k) {
        const Region& a = read.regions[k];
        const Region& b = again.regions[k];
        if (a.polygons != b.polygons || a.name != b.name || a.className != b.className || IsExclusion(a) != IsExclusion(b))
            std::abort();
    }
    RegionSet set;
    std::vector<std::string> notes;
    if (!set.build(read.regions, 1000, 800, error, notes))
        return 0;
    const RegionCounts counts = CountInRegions(set, {{0, 0, 0}, {500, 400, 1}, {999, 799, 2}, {-5, 3, 0}});
    if (counts.regions.size() != set.regions().size())
        std::abort();
    (void)set.includedPolygons();
    return 0;
}
