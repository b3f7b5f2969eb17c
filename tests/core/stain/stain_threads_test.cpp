// Stain measurements share nothing: two pictures measured on two threads at once give exactly what
// they give one after the other, as the batch tool's jobs need. The suite's name puts it among the
// tests scripts/tsan.sh runs under ThreadSanitizer.
#include "core/stain/stain_measurement.h"
#include "core/stain/stain_tables.h"

#include "core/stain/stain_scenes.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tintara;
using namespace tintara::testing;

TEST(AnalysisThreads, StainMeasurementsAtOnceEqualThemOneAfterTheOther)
{
    SceneOptions second;
    second.seed = 5;
    const NucleiScene scenes[2] = {MakeNucleiScene(), MakeNucleiScene(second)};
    StainSetup setup;
    setup.estimateWhite = true;
    std::string alone[2];
    for (int i = 0; i < 2; ++i)
        alone[i] = NucleiCsv(MeasureNuclei(ViewOf(scenes[i].picture), setup));
    std::string together[2];
    std::thread first([&] { together[0] = NucleiCsv(MeasureNuclei(ViewOf(scenes[0].picture), setup)); });
    together[1] = NucleiCsv(MeasureNuclei(ViewOf(scenes[1].picture), setup));
    first.join();
    EXPECT_EQ(together[0], alone[0]);
    EXPECT_EQ(together[1], alone[1]);
    EXPECT_NE(alone[0], alone[1]);
}
