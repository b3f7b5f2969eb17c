#include "core/analysis/exchange_files.h"
#include "core/stain/nucleus_edits.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(NucleusEditsGeoJson, CorrectedNucleiCarryWhatWasDone)
{
    NucleiMeasurement found;
    found.ok = true;
    std::string error;
    ASSERT_TRUE(MakeStainMatrix(DefaultStainSet(), found.matrix, error)) << error;
    for (int k = 0; k < 3; ++k) {
        NucleusValues v;
        v.x = 20.0 * k + 10;
        v.y = 10;
        v.area = 20;
        found.nuclei.push_back(v);
        found.tiers.push_back(k);
    }
    NucleusEdit added;
    added.kind = NucleusEdit::Kind::Add;
    added.added.x = 3;
    added.added.y = 3;
    added.added.area = 25;
    added.tier = 2;
    added.outline = {{1, 1}, {6, 1}, {6, 6}, {1, 6}, {1, 1}};
    const NucleiMeasurement m = ApplyNucleusEdits(
        found, {TierEdit(0, 3), DeleteEdit(1), added});
    const std::string json = TargetsGeoJson({}, {}, 12, TypeLooks{}, &m);
    EXPECT_NE(json.find("\"name\":\"Nucleus 1\",\"kind\":\"nucleus\",\"edited\":\"tier\",\"classification\":{\"name\":"
                        "\"3+\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"name\":\"Nucleus 2\",\"kind\":\"nucleus\",\"edited\":\"deleted\""), std::string::npos);
    EXPECT_NE(json.find("\"name\":\"Nucleus 3\",\"kind\":\"nucleus\",\"classification\""), std::string::npos);
    // The added nucleus goes out with the outline drawn.
    EXPECT_NE(json.find("\"coordinates\":[[[1,1],[6,1],[6,6],[1,6],[1,1]]]},\"properties\":{\"objectType\":"
                        "\"detection\",\"name\":\"Nucleus 4\",\"kind\":\"nucleus\",\"edited\":\"added\""),
              std::string::npos)
        << json;
    // Never reviewed: no such property.
    EXPECT_EQ(TargetsGeoJson({}, {}, 12, TypeLooks{}, &found).find("edited"), std::string::npos);
}
