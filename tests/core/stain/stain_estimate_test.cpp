#include "core/stain/stain_estimate.h"

#include "core/stain/stain_scenes.h"

#include <gtest/gtest.h>

using namespace tintara;
using namespace tintara::testing;

namespace {

// Stains a few degrees off the presets, as another lab's hematoxylin and DAB would be.
const StainVector kOtherHematoxylin = Normalised({0.56, 0.75, 0.36});
const StainVector kOtherDab = Normalised({0.21, 0.52, 0.83});

// Nuclei of that hematoxylin alone, every third one ringed by that DAB alone.
const NucleiScene& OtherStainsScene()
{
    static const NucleiScene scene = [] {
        SceneOptions options;
        options.vectors = {kOtherHematoxylin, kOtherDab};
        options.dabByTier = {0, 0, 0, 0};
        options.ringDab = 0.6;
        return MakeNucleiScene(options);
    }();
    return scene;
}

} // namespace

TEST(StainEstimate, MacenkoFindsStainsOffThePresetsWithinThreeDegrees)
{
    const NucleiScene& scene = OtherStainsScene();
    ASSERT_GT(AngleDegrees(kOtherHematoxylin, DefaultStainSet().stains[0].vector), 4);
    ASSERT_GT(AngleDegrees(kOtherDab, DefaultStainSet().stains[1].vector), 4);
    StainEstimate estimate;
    std::string error;
    ASSERT_TRUE(EstimateStains(ViewOf(scene.picture), std::nullopt, kSceneWhite, DefaultStainSet(), estimate, error))
        << error;
    ASSERT_EQ(estimate.set.stains.size(), 2u);
    EXPECT_EQ(estimate.set.stains[0].name, "Hematoxylin");
    EXPECT_EQ(estimate.set.stains[1].name, "DAB");
    EXPECT_LT(AngleDegrees(estimate.set.stains[0].vector, kOtherHematoxylin), 3);
    EXPECT_LT(AngleDegrees(estimate.set.stains[1].vector, kOtherDab), 3);
    EXPECT_EQ(estimate.replaced, (std::vector<int>{0, 1}));
    ASSERT_EQ(estimate.angles.size(), 2u);
    EXPECT_NEAR(estimate.angles[0], AngleDegrees(estimate.set.stains[0].vector, DefaultStainSet().stains[0].vector), 1e-9);
    EXPECT_TRUE(estimate.warnings.empty());
    EXPECT_GT(estimate.pixelsUsed, 500);

    // A rectangle of the picture gives the estimate of what lies in it: here the top left nine nuclei.
    const PixelRect around{0, 0, 128, 128};
    StainEstimate local;
    ASSERT_TRUE(EstimateStains(ViewOf(scene.picture), around, kSceneWhite, DefaultStainSet(), local, error)) << error;
    EXPECT_LT(local.pixelsUsed, estimate.pixelsUsed);
}

TEST(StainEstimate, MatchesTheEstimatedStainsToTheNearestOfAThreeStainSet)
{
    const NucleiScene& scene = OtherStainsScene();
    StainEstimate estimate;
    std::string error;
    const StainSet hed = *FindStainPreset("H-E-DAB");
    ASSERT_TRUE(EstimateStains(ViewOf(scene.picture), std::nullopt, kSceneWhite, hed, estimate, error)) << error;
    EXPECT_EQ(estimate.replaced, (std::vector<int>{0, 2}));
    EXPECT_EQ(estimate.set.stains[1], hed.stains[1]) << "eosin is not in the picture and stays as it was";
    EXPECT_LT(AngleDegrees(estimate.set.stains[2].vector, kOtherDab), 3);
}

TEST(StainEstimate, WarnsWhenAnEstimateLiesFarFromItsPresetAndRefusesTooFewPixels)
{
    // A picture of two stains far from hematoxylin and DAB: a cyan and a yellow dye (absorbing red
    // and blue light).
    const StainVector cyan = Normalised({0.9, 0.1, 0.1}), yellow = Normalised({0.1, 0.1, 0.9});
    ASSERT_GT(AngleDegrees(cyan, DefaultStainSet().stains[0].vector), 25);
    ASSERT_GT(AngleDegrees(yellow, DefaultStainSet().stains[1].vector), 25);
    const PixelBuffer dib = RenderStains(
        60, 60, {255, 255, 255}, {cyan, yellow},
        [](int x, int y) { return Amounts{x < 30 ? 0.8 : 0.0, y < 30 ? 0.8 : 0.0, 0}; }, 1.0, 5);
    StainEstimate estimate;
    std::string error;
    ASSERT_TRUE(EstimateStains(ViewOf(dib), std::nullopt, {255, 255, 255}, DefaultStainSet(), estimate, error)) << error;
    ASSERT_EQ(estimate.warnings.size(), 2u);
    EXPECT_NE(estimate.warnings[0].find("Hematoxylin"), std::string::npos) << estimate.warnings[0];
    EXPECT_LT(AngleDegrees(estimate.set.stains[0].vector, cyan), 3);
    EXPECT_LT(AngleDegrees(estimate.set.stains[1].vector, yellow), 3);

    // 22 x 22 stained pixels are 484, under the 500 the estimate needs; grey and glass do not count.
    const PixelBuffer small = RenderStains(
        60, 60, {255, 255, 255}, {DefaultStainSet().stains[0].vector, {1, 1, 1}},
        [](int x, int y) { return Amounts{x < 22 && y < 22 ? 0.8 : 0.0, y >= 30 ? 1.0 : 0.0, 0}; }, 0, 1);
    const StainEstimate before = estimate;
    EXPECT_FALSE(EstimateStains(ViewOf(small), std::nullopt, {255, 255, 255}, DefaultStainSet(), estimate, error));
    EXPECT_NE(error.find("484"), std::string::npos) << error;
    EXPECT_EQ(estimate.pixelsUsed, before.pixelsUsed);
}

TEST(StainEstimate, PickedRectangleOfOneStainGivesItsVectorWithinOneDegree)
{
    const NucleiScene& scene = OtherStainsScene();
    // A 5 x 5 rectangle inside a nucleus without a ring: hematoxylin alone.
    const TrueNucleus& plain = scene.nuclei[1];
    const PixelRect inside{static_cast<int>(plain.x) - 2, static_cast<int>(plain.y) - 2, 5, 5};
    StainVector picked{};
    std::string error;
    ASSERT_TRUE(PickStain(ViewOf(scene.picture), inside, kSceneWhite, picked, error)) << error;
    EXPECT_LT(AngleDegrees(picked, kOtherHematoxylin), 1);
    EXPECT_NEAR(VectorLength(picked), 1, 1e-12);

    // A rectangle of DAB alone on a picture of its own.
    const PixelBuffer dab = RenderStains(
        12, 12, kSceneWhite, {kOtherHematoxylin, kOtherDab}, [](int, int) { return Amounts{0, 0.5, 0}; }, 2.0, 9);
    ASSERT_TRUE(PickStain(ViewOf(dab), {2, 2, 8, 8}, kSceneWhite, picked, error)) << error;
    EXPECT_LT(AngleDegrees(picked, kOtherDab), 1);

    // Glass gives too few stained pixels, and the vector stays as it was.
    const StainVector before = picked;
    EXPECT_FALSE(PickStain(ViewOf(scene.picture), {0, 0, 6, 6}, kSceneWhite, picked, error));
    EXPECT_NE(error.find("20"), std::string::npos) << error;
    EXPECT_EQ(picked, before);

    // Densities against a black white would be infinite: refused, by pick and estimate alike.
    EXPECT_FALSE(PickStain(ViewOf(scene.picture), inside, {0, 238, 235}, picked, error));
    EXPECT_NE(error.find("red channel"), std::string::npos) << error;
    StainEstimate estimate;
    EXPECT_FALSE(EstimateStains(ViewOf(scene.picture), std::nullopt, {240, 238, 0}, DefaultStainSet(), estimate, error));
    EXPECT_NE(error.find("blue channel"), std::string::npos) << error;
}
