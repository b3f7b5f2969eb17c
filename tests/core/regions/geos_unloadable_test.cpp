// Without a usable GEOS, regions are refused with the reason and everything else goes on. Run by
// the test regions_without_geos, which puts a library of GEOS's name that is not GEOS first on the
// loader's path; skipped in the ordinary runs, where GEOS is there.
#include "core/regions/region_set.h"
#include "core/regions/regions_geojson_reader.h"
#include "core/regions/spread_sample.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tintara;

TEST(RegionsWithoutGeos, RegionsAreRefusedWithTheReasonAndReadingStillWorks)
{
    if (!std::getenv("TINTARA_TEST_GEOS_UNLOADABLE"))
        GTEST_SKIP() << "run by the test regions_without_geos";
    RegionsRead read;
    std::string error;
    ASSERT_TRUE(ReadRegionsGeoJson("{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[9,0],[9,9],[0,0]]]}", "r.geojson", read,
                                   error))
        << error;
    RegionSet set;
    std::vector<std::string> notes;
    for (int attempt = 0; attempt < 2; ++attempt) { // the same answer every time, not a crash
        EXPECT_FALSE(set.build(read.regions, 10, 10, error, notes));
        EXPECT_EQ(error.rfind("regions need the geometry library GEOS (libgeos_c.so", 0), 0u) << error;
        EXPECT_NE(error.find("which could not be loaded: "), std::string::npos) << error;
    }
    EXPECT_EQ(SpreadSample({{1, 1}, {2, 2}, {3, 3}}, 2, 1).size(), 2u);
}
