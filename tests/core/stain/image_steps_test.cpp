/*
 * Checks image steps against plain references: reconstruction by dilation is compared with
 * repeated one-pixel growth on random pictures. Marker flooding must split two touching discs at
 * their neck and leave an unmarked mask unlabelled. The threshold histogram's Otsu split is tested
 * on two populations, on merged parts, and on empty, flat and extreme input. Nucleus relief,
 * labelling and cell growth are tested on a stained band carrying two nuclei.
 */
#include "core/stain/grey_reconstruction.h"
#include "core/stain/marker_watershed.h"
#include "core/stain/nucleus_segmentation.h"
#include "core/stain/otsu_threshold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace tintara;

namespace {

// Reconstruction the slow, plain way: grow by one pixel (eight neighbours), cut to the mask, until
// nothing changes.
std::vector<float> PlainReconstruction(std::vector<float> marker, const std::vector<float>& mask, int w, int h)
{
    // The marker is clipped to the mask first, so the growth starts from a marker that lies under
    // the mask everywhere.
    for (size_t i = 0; i < marker.size(); ++i)
        marker[i] = std::min(marker[i], mask[i]);
    bool changed = true;
    while (changed) {
        changed = false;
        // Each pass reads from marker and writes to next, so a pass grows by exactly one pixel
        // from the previous pass rather than spreading along a row within it.
        std::vector<float> next = marker;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float v = marker[static_cast<size_t>(y * w + x)];
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx >= 0 && yy >= 0 && xx < w && yy < h)
                            v = std::max(v, marker[static_cast<size_t>(yy * w + xx)]);
                    }
                v = std::min(v, mask[static_cast<size_t>(y * w + x)]);
                // The loop ends only after a whole pass leaves every pixel as it was.
                if (v != next[static_cast<size_t>(y * w + x)]) {
                    next[static_cast<size_t>(y * w + x)] = v;
                    changed = true;
                }
            }
        marker.swap(next);
    }
    return marker;
}

} // namespace

TEST(ImageSteps, ReconstructionEqualsRepeatedGrowthOnRandomPictures)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Sizes run from 1 to 40 by 1 to 30, so single-row and single-column pictures are among
        // the rounds.
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 30);
        std::vector<float> mask(static_cast<size_t>(w * h)), marker(mask.size());
        // Smooth hills with noise, and a marker that is the mask lowered, with a few seeds kept.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y * w + x);
                mask[i] = static_cast<float>(std::sin(x * 0.4) * std::cos(y * 0.3) + (rng() % 100) / 200.0);
                // About one pixel in 23 keeps the mask's height as a seed; the rest sit a full 1.0
                // below, so the result depends on growth from the seeds.
                marker[i] = rng() % 23 == 0 ? mask[i] : mask[i] - 1.0f;
            }
        const std::vector<float> expected = PlainReconstruction(marker, mask, w, h);
        ReconstructByDilation(marker, mask, w, h);
        // Exact equality: the fast reconstruction must reach the same float values, not merely
        // close ones.
        ASSERT_EQ(marker, expected);
    }
}

TEST(ImageSteps, FloodingSplitsTwoTouchingDiscsAlongTheirNeck)
{
    // Two discs of radius 8 whose centres lie 14 pixels apart, flooded on the negated distance to
    // the background from a marker at each centre.
    const int w = 40, h = 24;
    std::vector<uint8_t> mask(static_cast<size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::hypot(x - 12, y - 12) <= 8 || std::hypot(x - 26, y - 12) <= 8)
                mask[static_cast<size_t>(y * w + x)] = 1;
    std::vector<float> relief(mask.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double d = 1e9;
            for (int yy = 0; yy < h; ++yy)
                for (int xx = 0; xx < w; ++xx)
                    if (!mask[static_cast<size_t>(yy * w + xx)])
                        d = std::min(d, std::hypot(xx - x, yy - y));
            // The relief is the negated distance to the background, so each disc centre is a
            // deepest point and the neck between centres 14 apart (radius 8) is a ridge.
            relief[static_cast<size_t>(y * w + x)] = static_cast<float>(-d);
        }
    std::vector<int32_t> labels(mask.size(), 0);
    labels[static_cast<size_t>(12 * w + 12)] = 1;
    labels[static_cast<size_t>(12 * w + 26)] = 2;
    FloodFromMarkers(relief, mask, labels, w, h);
    // Columns up to 18 must belong to marker 1 and from 20 on to marker 2; column 19, the neck's
    // midline, may go either way but must be labelled.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y * w + x);
            if (!mask[i])
                EXPECT_EQ(labels[i], 0);
            else if (x <= 18)
                EXPECT_EQ(labels[i], 1) << x << "," << y;
            else if (x >= 20)
                EXPECT_EQ(labels[i], 2) << x << "," << y;
            else
                EXPECT_NE(labels[i], 0);
        }
    // A mask part without a marker stays unlabelled.
    std::vector<int32_t> none(mask.size(), 0);
    FloodFromMarkers(relief, mask, none, w, h);
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), static_cast<long>(none.size()));
}

TEST(ImageSteps, OtsuSplitsTwoPopulationsAndAddsUpOverParts)
{
    ThresholdHistogram whole, left, right;
    std::mt19937 rng(1);
    std::normal_distribution<float> glass(0.0f, 0.01f), nuclei(0.45f, 0.03f);
    for (int i = 0; i < 20000; ++i) {
        // Every fifth value, 4000 of 20000, is a nucleus near 0.45 and the rest glass near 0, so
        // the split must fall between, here 0.15 to 0.3.
        const float v = i % 5 == 0 ? nuclei(rng) : glass(rng);
        whole.add(v);
        (i < 7000 ? left : right).add(v);
    }
    const double t = whole.otsu();
    EXPECT_GT(t, 0.15);
    EXPECT_LT(t, 0.3);
    // Merging the right part's histogram into the left must give the whole's threshold and total.
    left.add(right);
    EXPECT_EQ(left.otsu(), t);
    EXPECT_EQ(left.total(), 20000);
    EXPECT_EQ(ThresholdHistogram().otsu(), 0);
    ThresholdHistogram flat;
    for (int i = 0; i < 10; ++i)
        flat.add(0.3f);
    EXPECT_EQ(flat.otsu(), 0);
    ThresholdHistogram extremes; // NaN, negative and huge values land in the end bins
    extremes.add(std::nanf(""));
    extremes.add(-5);
    extremes.add(1e30f);
    EXPECT_EQ(extremes.total(), 3);
    EXPECT_GT(extremes.otsu(), 0);
}

TEST(ImageSteps, ReliefTakesAwayBackgroundWiderThanTheDisk)
{
    // A broad stained band (wider than the disk of radius 4) with a small nucleus on it, and a
    // nucleus on clean glass: the band goes, both nuclei stay at their own height.
    const int w = 60, h = 30;
    // Columns 0 to 29 carry a band of 0.3; nuclei of radius 3 at (15,15) on the band and (45,15)
    // on glass each add 0.4.
    std::vector<float> hematoxylin(static_cast<size_t>(w * h), 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 30; ++x)
            hematoxylin[static_cast<size_t>(y * w + x)] = 0.3f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::hypot(x - 15, y - 15) <= 3 || std::hypot(x - 45, y - 15) <= 3)
                hematoxylin[static_cast<size_t>(y * w + x)] += 0.4f;
    NucleusSettings settings;
    settings.backgroundRadius = 4;
    settings.smoothing = 0;
    std::vector<float> relief;
    NucleusRelief(hematoxylin, w, h, settings, relief);
    // The band is taken away, so the nucleus on it stands 0.4 high, like the one on glass, and the
    // bare band at (5,5) reads 0.
    EXPECT_NEAR(relief[static_cast<size_t>(15 * w + 15)], 0.4f, 1e-6);
    EXPECT_NEAR(relief[static_cast<size_t>(15 * w + 45)], 0.4f, 1e-6);
    EXPECT_NEAR(relief[static_cast<size_t>(5 * w + 5)], 0.0f, 1e-6);

    NucleusLabels nuclei;
    settings.minArea = 5;
    // The threshold 0.2 lies between the relief's 0 and 0.4, and a minimum area of 5 admits both
    // discs.
    LabelNuclei(relief, hematoxylin, {}, w, h, 0.2, settings, nuclei);
    EXPECT_EQ(nuclei.count, 2);
    std::vector<int32_t> cells;
    GrowCells(nuclei, 2, cells);
    // The nucleus at (15,15) reaches x = 18; growing by 2 reaches x = 20 but not x = 21.
    EXPECT_EQ(cells[static_cast<size_t>(15 * w + 20)], nuclei.labels[static_cast<size_t>(15 * w + 15)]);
    EXPECT_EQ(cells[static_cast<size_t>(15 * w + 21)], 0);
}
