#include "core/stain/optical_density.h"
#include "core/stain/stain_amounts.h"
#include "core/stain/stain_measurement.h"

#include "core/picture/pixel_buffer.h"
#include "core/stain/stain_scenes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tintara;
using namespace tintara::testing;

TEST(OpticalDensity, FollowsBeerLambertInBaseTenAndNeverGoesNegative)
{
    struct Case {
        int value;
        double white;
        double od;
    };
    const Case cases[] = {
        {255, 255, 0},                      // the white itself
        {25, 250, 1},                       // a tenth of the light
        {128, 256, std::log10(2.0)},        // half
        {0, 255, std::log10(255.0)},        // black counts as 1, not as infinitely dense
        {1, 255, std::log10(255.0)},
        {250, 240, 0},                      // brighter than the white: no stain, not a negative one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(OpticalDensity(c.value, c.white), c.od, 1e-12);
    }
    const OpticalDensityTable table({240, 200, 100});
    EXPECT_FLOAT_EQ(table.red(24), 1.0f);
    EXPECT_FLOAT_EQ(table.green(20), 1.0f);
    EXPECT_FLOAT_EQ(table.blue(10), 1.0f);
    EXPECT_FLOAT_EQ(table.blue(200), 0.0f);
}

TEST(OpticalDensity, WhiteIsTheCommonestValueAboveTheMeanPerChannel)
{
    PixelBuffer dib;
    dib.Create(10, 10);
    // Red: 60 pixels of 50 (below the mean), 20 of 230 and 20 of 231: a tie above the mean goes to
    // the higher value. Green: most pixels are bright. Blue: one value everywhere.
    for (int i = 0; i < 100; ++i) {
        const int red = i < 60 ? 50 : (i < 80 ? 230 : 231);
        const int green = i < 10 ? 20 : (i < 40 ? 199 : 201);
        dib.SetPixel(i % 10, i / 10, rgbColor(red, green, 77));
    }
    const StainWhite white = EstimateWhite(ViewOf(dib));
    EXPECT_EQ(white.red, 231);
    EXPECT_EQ(white.green, 201);
    EXPECT_EQ(white.blue, 77);
    EXPECT_EQ(EstimateWhite(ViewOf(PixelBuffer())), StainWhite{});
}

TEST(OpticalDensity, PickedWhiteIsTheMedianOfARectangleOfAtLeast25Pixels)
{
    PixelBuffer dib;
    dib.Create(20, 20);
    dib.fillRect(0, 0, 20, 20, rgbColor(100, 100, 100));
    // A 5 x 5 rectangle of glass at (2, 3) with one dark speck that the median ignores.
    dib.fillRect(2, 3, 7, 8, rgbColor(241, 236, 230));
    dib.SetPixel(4, 5, rgbColor(10, 10, 10));
    StainWhite white;
    std::string error;
    ASSERT_TRUE(PickWhite(ViewOf(dib), {2, 3, 5, 5}, white, error)) << error;
    EXPECT_EQ(white, (StainWhite{241, 236, 230}));

    // An even count takes the mean of the two middle values.
    PixelBuffer halves;
    halves.Create(6, 5);
    halves.fillRect(0, 0, 3, 5, rgbColor(200, 200, 200));
    halves.fillRect(3, 0, 6, 5, rgbColor(201, 203, 210));
    ASSERT_TRUE(PickWhite(ViewOf(halves), {0, 0, 6, 5}, white, error)) << error;
    EXPECT_EQ(white, (StainWhite{200.5, 201.5, 205}));

    // Too few pixels, also where the rectangle leaves the picture; the white stays as it was.
    const StainWhite before = white;
    EXPECT_FALSE(PickWhite(ViewOf(dib), {0, 0, 4, 6}, white, error));
    EXPECT_NE(error.find("25"), std::string::npos) << error;
    EXPECT_FALSE(PickWhite(ViewOf(dib), {17, 17, 10, 10}, white, error));
    EXPECT_FALSE(PickWhite(ViewOf(dib), {50, 50, 10, 10}, white, error));
    // A black rectangle would make every optical density zero or infinite.
    PixelBuffer black;
    black.Create(6, 6);
    EXPECT_FALSE(PickWhite(ViewOf(black), {0, 0, 6, 6}, white, error));
    EXPECT_EQ(white, before);
}

TEST(OpticalDensity, AmountsOfTheDrawnPictureAreTheDrawnOnes)
{
    const NucleiScene scene = MakeNucleiScene();
    const StainWhite white = EstimateWhite(ViewOf(scene.picture));
    EXPECT_NEAR(white.red, kSceneWhite.red, 1);
    EXPECT_NEAR(white.green, kSceneWhite.green, 1);
    EXPECT_NEAR(white.blue, kSceneWhite.blue, 1);

    StainMatrix matrix;
    std::string error;
    ASSERT_TRUE(MakeStainMatrix(DefaultStainSet(), matrix, error)) << error;
    StainPlanes planes;
    ComputeStainPlanes(ViewOf(scene.picture), StainConverter(white, matrix), planes);
    std::array<double, 3> sum{};
    long long glass = 0;
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x)
            if (scene.isGlass(x, y)) {
                ++glass;
                for (int s = 0; s < 3; ++s)
                    sum[static_cast<size_t>(s)] += std::fabs(planes.at(s, x, y));
            }
    ASSERT_GT(glass, 100000);
    for (int s = 0; s < 3; ++s)
        EXPECT_LE(sum[static_cast<size_t>(s)] / static_cast<double>(glass), 0.01) << matrix.names[static_cast<size_t>(s)];

    // Targets of diameter 7 on the centres of the nuclei without a partner.
    std::vector<TargetCircle> targets;
    std::vector<const TrueNucleus*> under;
    for (const TrueNucleus& n : scene.nuclei)
        if (n.partnerOf < 0) {
            targets.push_back({n.y - 3.5, n.x - 3.5, 7});
            under.push_back(&n);
        }
    StainSetup setup;
    setup.estimateWhite = true;
    const TargetsMeasurement m = MeasureTargets(ViewOf(scene.picture), targets, setup);
    ASSERT_TRUE(m.ok) << m.error;
    ASSERT_EQ(m.targets.size(), targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(m.targets[i].pixels, 30);
        EXPECT_NEAR(m.targets[i].mean[0], kSceneHematoxylin, 0.02);
        EXPECT_NEAR(m.targets[i].mean[1], under[i]->dab, 0.02);
        EXPECT_NEAR(m.targets[i].mean[2], 0, 0.02);
        EXPECT_EQ(m.tiers[i], under[i]->tier);
    }
    EXPECT_EQ(m.scores.objects, static_cast<int>(targets.size()));
}

TEST(OpticalDensity, TargetAmountsAreMeansOfPixelsAndSkipPixelsOutsideThePicture)
{
    // Half the target's pixels are glass and half carry DAB of 1: the mean of the pixels' amounts
    // is 0.5, while the amount of their mean colour would be about 0.26.
    StainMatrix matrix;
    std::string error;
    ASSERT_TRUE(MakeStainMatrix(DefaultStainSet(), matrix, error));
    const StainWhite white{255, 255, 255};
    const PixelBuffer dib = RenderStains(
        20, 20, white, {matrix.rows[0], matrix.rows[1]},
        [](int x, int) { return Amounts{0, x < 10 ? 1.0 : 0.0, 0}; }, 0, 1);
    const StainConverter converter(white, matrix);
    // Diameter 9 from (5, 5): the centre lies between columns 9 and 10, so the circle is split evenly.
    const TargetStainValues half = MeasureTargetStain(ViewOf(dib), converter, 5, 5, 9, 1);
    ASSERT_GT(half.pixels, 50);
    EXPECT_NEAR(half.mean[1], 0.5, 0.01);
    EXPECT_NEAR(half.scoredMax, 1.0, 0.01);

    // A target over the picture's corner measures the pixels inside only.
    const TargetStainValues corner = MeasureTargetStain(ViewOf(dib), converter, -4, -4, 8, 1);
    EXPECT_GT(corner.pixels, 0);
    EXPECT_LT(corner.pixels, 20);
    EXPECT_NEAR(corner.mean[1], 1.0, 0.01);
    const TargetStainValues outside = MeasureTargetStain(ViewOf(dib), converter, 40, 40, 8, 1);
    EXPECT_EQ(outside.pixels, 0);
    EXPECT_EQ(outside.mean[1], 0);
}

// A target on a nucleus found takes that nucleus's measurement, whatever its circle covers: here a
// small circle on a nucleus whose DAB lies only in its middle would be 2+ alone, while the nucleus
// is negative. Nuclei of another white are not taken; a target on glass keeps its circle.
TEST(OpticalDensity, TargetsOnNucleiTakeTheNucleusMeasurementAndOthersTheirCircle)
{
    StainMatrix matrix;
    std::string error;
    ASSERT_TRUE(MakeStainMatrix(DefaultStainSet(), matrix, error));
    const StainWhite white{255, 255, 255};
    auto inside = [](int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    const PixelBuffer picture = RenderStains(
        70, 40, white, {matrix.rows[0], matrix.rows[1]},
        [&](int x, int y) {
            if (inside(x, y, 15, 20, 8))
                return Amounts{0.5, inside(x, y, 15, 20, 3) ? 0.55 : 0.05, 0};
            if (inside(x, y, 45, 20, 8))
                return Amounts{0.5, 0.3, 0};
            return Amounts{0, 0, 0};
        },
        0, 1);
    StainSetup setup;
    setup.white = white;
    const NucleiMeasurement nuclei = MeasureNuclei(ViewOf(picture), setup);
    ASSERT_TRUE(nuclei.ok) << nuclei.error;
    ASSERT_EQ(nuclei.nuclei.size(), 2u);
    const int ringed = nuclei.nuclei[0].x < nuclei.nuclei[1].x ? 0 : 1;
    ASSERT_EQ(nuclei.tiers[static_cast<size_t>(ringed)], 0);

    const std::vector<TargetCircle> targets = {{17, 12, 6}, {14, 39, 12}, {5, 62, 6}}; // top, left, diameter
    const TargetsMeasurement alone = MeasureTargets(ViewOf(picture), targets, setup);
    ASSERT_TRUE(alone.ok);
    EXPECT_GE(alone.tiers[0], 2) << "the circle alone sees the middle";
    EXPECT_EQ(alone.nucleus, (std::vector<int>{-1, -1, -1}));

    const TargetsMeasurement m = MeasureTargets(ViewOf(picture), targets, setup, &nuclei);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.nucleus, (std::vector<int>{ringed, 1 - ringed, -1}));
    for (size_t t = 0; t < 2; ++t) {
        const size_t k = static_cast<size_t>(m.nucleus[t]);
        EXPECT_EQ(m.tiers[t], nuclei.tiers[k]) << t;
        EXPECT_DOUBLE_EQ(m.scored[t], nuclei.scored[k]) << t;
    }
    EXPECT_EQ(m.tiers[2], 0);
    EXPECT_EQ(m.targets[2].pixels, alone.targets[2].pixels);

    StainSetup otherWhite = setup;
    otherWhite.white = {250, 250, 250};
    const TargetsMeasurement other = MeasureTargets(ViewOf(picture), targets, otherWhite, &nuclei);
    ASSERT_TRUE(other.ok);
    EXPECT_EQ(other.nucleus, (std::vector<int>{-1, -1, -1}));
}
