// The picture pipeline: white balance before the targets are sampled, targets from each source,
// and the numbers it gives agreeing with the result files it makes.
#include "core/analysis/picture_pipeline.h"
#include "core/base/numbers.h"
#include "core/picture/pixel_buffer.h"
#include "core/whitebalance/white_balance.h"
#include "support/method_setups.h"

#include <gtest/gtest.h>

using namespace tintara;
using tintara::testing::RedBlueSetup;

namespace {

// Discs of two reds and a blue on a pale ground; seed moves and shades them.
PixelBuffer discs(int seed)
{
    PixelBuffer picture;
    picture.Create(160, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
            picture.SetPixel(x, y, rgbColor(235, 225 - (x + seed) % 7, 215));
    for (int k = 0; k < 12; ++k) {
        const int cx = 12 + (k * 13 + seed * 5) % 140, cy = 12 + (k * 29 + seed * 11) % 66;
        const ColorValue colour = k % (2 + seed % 2) == 1 ? rgbColor(20, 30, 150 + k)
                                                          : rgbColor(150 + 7 * k % 90, 40, 30 + seed);
        for (int y = cy - 8; y <= cy + 8; ++y)
            for (int x = cx - 8; x <= cx + 8; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 64)
                    picture.SetPixel(x, y, colour);
    }
    return picture;
}

std::vector<TargetCentre> grid()
{
    std::vector<TargetCentre> centres;
    for (int y = 10; y < 90; y += 12)
        for (int x = 10; x < 160; x += 12)
            centres.push_back({static_cast<double>(x), static_cast<double>(y)});
    return centres;
}

PipelineInput inputFor(PixelBuffer& picture, const SortSetup& setup)
{
    PipelineInput in;
    in.pixels = {&picture, ViewOf(picture), &picture};
    in.setup = &setup;
    in.diameter = 10;
    in.centres = grid();
    return in;
}

// The cells of a line of a result text, split at its tabs.
std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        out.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    out.push_back(line.substr(start));
    return out;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

} // namespace

TEST(PicturePipeline, ItsNumbersAreThoseOfTheResultFiles)
{
    // The summary takes the pipeline's numbers where it once read the files' text: both must say
    // the same for every picture, rounding included.
    const SortSetup setup = RedBlueSetup();
    for (int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        PixelBuffer picture = discs(seed);
        PipelineInput in = inputFor(picture, setup);
        in.diameter = 6 + seed;
        const PipelineResult out = RunPicturePipeline(in);
        ASSERT_TRUE(out.ok) << out.error;
        const std::vector<std::string> results = lines(out.analysis->resultsText);
        ASSERT_GE(results.size(), 3u);
        const std::vector<std::string> shares = cells(results[2].substr(2));
        const std::vector<std::string> counts = cells(results[1].substr(2));
        ASSERT_EQ(shares.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(formatSingle(out.numbers.percentages[i]) + "%", shares[i]) << i;
            EXPECT_EQ(intText(out.numbers.counts[i]), counts[i]) << i;
        }
        const std::vector<std::string> score = lines(out.analysis->histoscoreText);
        ASSERT_EQ(score.size(), 2u);
        EXPECT_EQ(" Positive:\t" + intText(out.numbers.positive) + "%", score[0]);
        EXPECT_EQ(" Score   :\t" + intText(out.numbers.score), score[1]);
        EXPECT_EQ(out.numbers.targets, static_cast<long long>(out.rows().size()));
        EXPECT_FALSE(out.stainsMeasured);
    }
}

TEST(PicturePipeline, TheWhiteBalanceIsMadeBeforeTheTargetsAreSampled)
{
    const SortSetup setup = RedBlueSetup();
    const ColorValue white = rgbColor(200, 255, 200); // green strongest: every pixel loses 55 of it

    PixelBuffer balanced = discs(3);
    PipelineInput in = inputFor(balanced, setup);
    in.white = white;
    const PipelineResult out = RunPicturePipeline(in);
    ASSERT_TRUE(out.ok) << out.error;

    // The same picture corrected beforehand and analysed as it is.
    const PixelBuffer original = discs(3);
    PixelBuffer corrected = discs(3);
    CorrectPicture(original, corrected, ComputeShifts(white));
    const PipelineResult expected = RunPicturePipeline(inputFor(corrected, setup));
    ASSERT_TRUE(expected.ok) << expected.error;
    EXPECT_EQ(out.analysis->resultsText, expected.analysis->resultsText);
    ASSERT_EQ(out.rows().size(), expected.rows().size());
    for (size_t k = 0; k < out.rows().size(); ++k)
        EXPECT_EQ(out.rows()[k].colour, expected.rows()[k].colour) << k;
    // Corrected where it lies, for the steps that follow and the annotated picture.
    EXPECT_EQ(balanced.GetPixel(0, 0), corrected.GetPixel(0, 0));
    EXPECT_NE(balanced.GetPixel(0, 0), original.GetPixel(0, 0));
}

TEST(PicturePipeline, TargetsComeFromTheirSource)
{
    const SortSetup setup = RedBlueSetup();
    struct Case {
        const char* name;
        PipelineTargets source;
        bool allowNoTargets;
        bool ok, noTargets;
        size_t rows;
        std::string error;
    };
    const std::vector<TargetCentre> found = {{20, 20}, {60, 40}, {100, 70}};
    const Case cases[] = {
        {"the detection's centres", PipelineTargets::Detect, false, true, false, 3, ""},
        {"random grid", PipelineTargets::Random, false, true, false, 0, ""},
        {"nuclei without stains", PipelineTargets::Nuclei, false, false, false, 0,
         "the nuclei cannot become targets: no stains are measured"},
        {"no centres, a field", PipelineTargets::Given, true, true, true, 0, ""},
        {"no centres, a picture", PipelineTargets::Given, false, true, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer picture = discs(2);
        PipelineInput in = inputFor(picture, setup);
        in.targets = c.source;
        in.centres.clear();
        in.randomCount = 20;
        in.allowNoTargets = c.allowNoTargets;
        in.detect = [&](std::vector<TargetCentre>& centres) {
            centres = found;
            return std::string();
        };
        const PipelineResult out = RunPicturePipeline(in);
        EXPECT_EQ(out.ok, c.ok) << out.error;
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(out.noTargets, c.noTargets);
        if (c.source == PipelineTargets::Random)
            EXPECT_GT(out.rows().size(), 10u);
        else
            EXPECT_EQ(out.rows().size(), c.rows);
        if (c.source == PipelineTargets::Detect)
            for (size_t k = 0; k < found.size(); ++k) {
                EXPECT_EQ(out.rows()[k].x, found[k].x);
                EXPECT_EQ(out.rows()[k].y, found[k].y);
            }
    }
}

TEST(PicturePipeline, ADetectionThatFailsFailsThePictureWithItsReason)
{
    const SortSetup setup = RedBlueSetup();
    PixelBuffer picture = discs(1);
    PipelineInput in = inputFor(picture, setup);
    in.targets = PipelineTargets::Detect;
    in.detect = [](std::vector<TargetCentre>&) { return std::string("the setup has equal Min and Max radii"); };
    const PipelineResult out = RunPicturePipeline(in);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, "the setup has equal Min and Max radii");
    EXPECT_FALSE(out.analysis);
}

TEST(PicturePipeline, CentresBeyondTheLimitAreCountedAsLeftOut)
{
    const SortSetup setup = RedBlueSetup();
    PixelBuffer picture = discs(1);
    PipelineInput in = inputFor(picture, setup);
    in.diameter = 4;
    in.centres.clear();
    for (int k = 0; k < 250; ++k)
        in.centres.push_back({static_cast<double>(5 + (k % 25) * 6), static_cast<double>(5 + (k / 25) * 8)});
    const PipelineResult out = RunPicturePipeline(in);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.centresFound, 250u);
    EXPECT_EQ(out.rows().size(), 238u);
    EXPECT_EQ(out.unplacedCentres, 12);
}
