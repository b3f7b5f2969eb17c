/*
 * Tests two steps that feed each other: MaskPolygons turns a row-major 0/1 mask into polygons with
 * holes along pixel edges, and FindTissue thresholds a picture and outlines the tissue as one
 * named region. Outline tests draw masks as text or at random, then check the polygon and hole
 * counts, compare the shoelace area with the pixel count, and rebuild a RegionSet so its locator
 * can be asked about every pixel. Tissue tests paint noisy synthetic slides and check the
 * threshold, the pixel count, which holes are filled, which specks are dropped, smoothing, and
 * scaling to a finer level.
 */
#include "core/regions/mask_outlines.h"
#include "core/regions/region_set.h"
#include "core/regions/tissue_finder.h"

#include "core/picture/pixel_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tintara;

namespace {

// The mask drawn as text, '#' inside.
std::vector<uint8_t> maskOf(const std::vector<std::string>& rows)
{
    // Row-major with one byte per character, so pixel (x, y) is at y * width + x as
    // expectOutlinesMatch reads it; every row must be as long as the first, because the width is
    // taken from it.
    std::vector<uint8_t> mask;
    for (const std::string& row : rows)
        for (char c : row)
            mask.push_back(c == '#' ? 1 : 0);
    return mask;
}

double ringArea(const RegionRing& ring)
{
    // Shoelace sum over consecutive points; each ring repeats its first point at the end, so the k
    // + 1 < size bound already includes the closing edge. Example: the ring
    // (1,1),(3,1),(3,3),(1,3),(1,1) sums to -2 + 6 + 6 - 2 = 8, which gives an area of 4.
    double twice = 0;
    for (size_t k = 0; k + 1 < ring.size(); ++k)
        twice += ring[k].x * ring[k + 1].y - ring[k + 1].x * ring[k].y;
    // The absolute value makes the area the same whichever way the ring runs.
    return std::fabs(twice) / 2;
}

// Whether the polygons are valid as GEOS judges them and hold exactly the mask's pixel centres.
void expectOutlinesMatch(const std::vector<uint8_t>& mask, int width, int height)
{
    const std::vector<RegionPolygon> polygons = MaskPolygons(mask, width, height);
    size_t pixels = 0;
    // Mask values are only 0 or 1, so their sum is the pixel count.
    for (uint8_t m : mask)
        pixels += m;
    double area = 0;
    for (const RegionPolygon& p : polygons) {
        area += ringArea(p.outline);
        for (const RegionRing& hole : p.holes)
            area -= ringArea(hole);
    }
    // Outlines follow pixel edges, so each set pixel adds exactly 1 to the area, and a missing or
    // extra pixel shows up as a difference here.
    EXPECT_DOUBLE_EQ(area, static_cast<double>(pixels));
    // An empty mask has no polygons to build a set from; the area check above has already covered
    // it.
    if (polygons.empty())
        return;
    // Each polygon on its own, so that GEOS checks every one.
    std::vector<Region> regions;
    for (const RegionPolygon& p : polygons) {
        Region r;
        r.polygons = {p};
        regions.push_back(r);
    }
    RegionSet set;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(set.build(regions, width, height, error, notes)) << error;
    EXPECT_DOUBLE_EQ(set.includedAreaPx(), static_cast<double>(pixels));
    RegionLocator locator = set.locator();
    // Every pixel is asked about at its integer coordinates, and it must be inside exactly where
    // the mask is set.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(locator.included(x, y), mask[static_cast<size_t>(y * width + x)] != 0) << x << "," << y;
}

} // namespace

TEST(MaskOutlines, PartsHolesAndCornerTouchesAreOutlinedAlongPixelEdges)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        size_t polygons;
        size_t holes;
    };
    // Corners never join pixels: the checkerboard gives five parts, and a ring closed only at
    // corners gives two parts and no hole, while a hole meeting the outline at one corner still
    // gives one polygon with one hole.
    const Case cases[] = {
        {"one pixel", {"...", ".#.", "..."}, 1, 0},
        {"a checkerboard: parts touching at corners stay apart", {"#.#", ".#.", "#.#"}, 5, 0},
        {"a ring around a hole", {"#####", "#...#", "#.#.#", "#...#", "#####"}, 2, 1},
        {"a hole touching the outline at a corner", {"####.", "#..#.", "#.###", "####."}, 1, 1},
        {"a ring of two parts meeting at corners", {".###", "#..#", "#.#.", "###."}, 2, 0},
        {"two blocks touching at a corner", {"##..", "##..", "..##", "..##"}, 2, 0},
        {"a full picture", {"###", "###"}, 1, 0},
        {"nothing", {"...", "..."}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The width comes from the first row, and maskOf relies on this.
        const int width = static_cast<int>(c.rows[0].size()), height = static_cast<int>(c.rows.size());
        const std::vector<uint8_t> mask = maskOf(c.rows);
        const std::vector<RegionPolygon> polygons = MaskPolygons(mask, width, height);
        EXPECT_EQ(polygons.size(), c.polygons);
        size_t holes = 0;
        for (const RegionPolygon& p : polygons)
            holes += p.holes.size();
        EXPECT_EQ(holes, c.holes);
        expectOutlinesMatch(mask, width, height);
    }
    // Straight runs are their two ends: a rectangle has four corners and the closing point.
    const std::vector<RegionPolygon> box = MaskPolygons(maskOf({"....", ".##.", ".##.", "...."}), 4, 4);
    ASSERT_EQ(box.size(), 1u);
    // The outline starts at the block's top-left corner and runs along x first; with y growing
    // downward, it goes clockwise on screen.
    EXPECT_EQ(box[0].outline, (RegionRing{{1, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}}));
}

TEST(MaskOutlines, RandomMasksGiveValidPolygonsHoldingExactlyTheirPixels)
{
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Widths cycle through 4 to 12 and heights through 3 to 9, and the chance of a set pixel
        // rises from 0.3 to 0.69 over the 40 rounds.
        const int width = 4 + round % 9, height = 3 + round % 7;
        std::bernoulli_distribution inside(0.3 + 0.01 * round);
        std::vector<uint8_t> mask(static_cast<size_t>(width * height));
        for (uint8_t& m : mask)
            m = inside(random) ? 1 : 0;
        expectOutlinesMatch(mask, width, height);
    }
}

namespace {

constexpr ColorValue kGlass = rgbColor(236, 233, 240);
constexpr ColorValue kPink = rgbColor(205, 130, 175);

// Glass with a disc of tissue (a small hole and a large one in it), a block of tissue and specks.
struct Slide {
    PixelBuffer picture;
    // The expected count, built up while the picture is drawn.
    size_t tissue = 0; // the pixels that should be found
};

Slide drawSlide()
{
    Slide s;
    const int width = 240, height = 160;
    s.picture.Create(width, height);
    std::mt19937 random(3);
    // Each channel gets its own noise of up to 3 levels either way, so the finder never sees flat
    // colours.
    std::uniform_int_distribution<int> noise(-3, 3);
    // Tests the pixel's centre, x + 0.5 and y + 0.5, against the circle.
    const auto inDisc = [](int x, int y, double cx, double cy, double r) {
        return (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A disc of radius 50 at (70, 80), minus a hole of radius 2 at (60, 70) and a hole of
            // radius 14 at (90, 95).
            const bool disc = inDisc(x, y, 70, 80, 50) && !inDisc(x, y, 60, 70, 2) && !inDisc(x, y, 90, 95, 14);
            const bool block = x >= 160 && x < 220 && y >= 30 && y < 70;
            // The specks are 3 x 3 and 2 x 2, which is 9 and 4 pixels; both are below the smallest
            // tissue size.
            const bool speck = (x >= 180 && x < 183 && y >= 120 && y < 123) || (x >= 20 && x < 22 && y >= 145 && y < 147);
            const bool tissue = disc || block;
            // The small hole's pixels are counted as tissue because the finder fills them; the
            // large hole's pixels are not.
            s.tissue += tissue || inDisc(x, y, 60, 70, 2); // the small hole is filled
            // The specks are dark enough to pass the threshold, so only their size can drop them.
            const ColorValue base = tissue ? kPink : speck ? rgbColor(60, 60, 120) : kGlass;
            s.picture.SetPixel(x, y, rgbColor(clampChannel(redOf(base) + noise(random)), clampChannel(greenOf(base) + noise(random)),
                                              clampChannel(blueOf(base) + noise(random))));
        }
    return s;
}

} // namespace

TEST(TissueFinder, FindsTheTissueFillsSmallHolesAndDropsSpecks)
{
    const Slide slide = drawSlide();
    const PictureView view = ViewOf(slide.picture);
    TissueSettings settings = TissueSettingsFor(view.width, view.height);
    // The smallest tissue size is the picture's area over 2000: 38400 / 2000 = 19.2 pixels.
    EXPECT_DOUBLE_EQ(settings.smallestTissue, 240 * 160 / 2000.0);
    TissueFound found;
    std::string error;
    ASSERT_TRUE(FindTissue(view, settings, found, error)) << error;
    EXPECT_EQ(found.region.name, "Tissue");
    EXPECT_EQ(found.region.className, "Tissue");
    // Between the glass (about 0.1) and the tissue (about 0.55).
    EXPECT_GT(found.threshold, 0.15);
    EXPECT_LT(found.threshold, 0.5);
    // The disc with its large hole, and the block; no speck.
    ASSERT_EQ(found.region.polygons.size(), 2u);
    EXPECT_EQ(found.region.polygons[0].holes.size(), 1u);
    EXPECT_EQ(found.region.polygons[1].holes.size(), 0u);
    // An exact match: the filled small hole is in the count, and the large hole and both specks
    // are not.
    EXPECT_EQ(found.pixels, slide.tissue);

    RegionSet set;
    std::vector<std::string> notes;
    ASSERT_TRUE(set.build({found.region}, view.width, view.height, error, notes)) << error;
    EXPECT_DOUBLE_EQ(set.includedAreaPx(), static_cast<double>(found.pixels));
    RegionLocator locator = set.locator();
    EXPECT_TRUE(locator.included(60, 70));   // the small hole, filled
    EXPECT_FALSE(locator.included(90, 95));  // the large hole, kept
    EXPECT_FALSE(locator.included(181, 121)); // a speck
    EXPECT_TRUE(locator.included(190, 50));  // the block

    // Taken to level 0 of a slide whose level this was, downsampled 4 times.
    ASSERT_TRUE(set.build({ScaledRegion(found.region, 4)}, 4 * view.width, 4 * view.height, error, notes)) << error;
    // Scaling by 4 multiplies the area by 4 squared, which is 16.
    EXPECT_DOUBLE_EQ(set.includedAreaPx(), 16.0 * static_cast<double>(found.pixels));

    // A threshold given is used as it is.
    settings.threshold = 2.5;
    // No pixel reaches an optical density of 2.5, so the call fails.
    EXPECT_FALSE(FindTissue(view, settings, found, error));
    // The message names both the size limit and the threshold that was given.
    EXPECT_EQ(error, "no tissue found: no part of the picture of 19 pixels or more is as dense as 2.5 (optical density)");
}

TEST(TissueFinder, GlassAloneGivesNoTissueAndTissueAloneGivesAllOfIt)
{
    PixelBuffer glass;
    glass.Create(64, 48);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> noise(-4, 4);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            glass.SetPixel(x, y, rgbColor(236 + noise(random), 233 + noise(random), 240 + noise(random)));
    TissueFound found;
    std::string error;
    EXPECT_FALSE(FindTissue(ViewOf(glass), TissueSettingsFor(64, 48), found, error));
    // rfind from position 0 checks only that the error starts with this prefix.
    EXPECT_EQ(error.rfind("no tissue found: ", 0), 0u) << error;
    // When no tissue is found, the region is left without polygons.
    EXPECT_TRUE(found.region.polygons.empty());

    // Tissue of two shades and nothing else: Otsu would split it; all of it is tissue.
    PixelBuffer tissue;
    tissue.Create(64, 48);
    tissue.fillRect(0, 0, 64, 48, kPink);
    tissue.fillRect(0, 0, 32, 48, rgbColor(120, 60, 140));
    ASSERT_TRUE(FindTissue(ViewOf(tissue), TissueSettingsFor(64, 48), found, error)) << error;
    // With no glass to split from, the reported threshold is kDensestGlass and not a value between
    // the two shades.
    EXPECT_DOUBLE_EQ(found.threshold, kDensestGlass);
    EXPECT_EQ(found.pixels, 64u * 48u);
    ASSERT_EQ(found.region.polygons.size(), 1u);
    // The whole 64 x 48 picture is one rectangle whose corners lie on the picture's edges.
    EXPECT_EQ(found.region.polygons[0].outline, (RegionRing{{0, 0}, {64, 0}, {64, 48}, {0, 48}, {0, 0}}));

    // An empty view fails with its own message before any threshold is sought.
    EXPECT_FALSE(FindTissue(PictureView{}, TissueSettingsFor(1, 1), found, error));
    EXPECT_EQ(error, "no tissue can be found on an empty picture");
}

TEST(TissueFinder, SmoothingTakesDarkSinglePixelsForNoise)
{
    PixelBuffer picture;
    picture.Create(80, 60);
    picture.fillRect(0, 0, 80, 60, kGlass);
    picture.fillRect(40, 10, 70, 50, kPink);
    for (int k = 0; k < 12; ++k)
        picture.SetPixel(3 + 3 * k, 5 + 4 * k, rgbColor(90, 60, 110)); // dust, one pixel each
    TissueSettings settings = TissueSettingsFor(80, 60);
    // With the size limit at 0, single-pixel dust is kept; the threshold is fixed so that
    // smoothing alone changes the result.
    settings.smallestTissue = 0;
    settings.threshold = 0.3;
    TissueFound found;
    std::string error;
    ASSERT_TRUE(FindTissue(ViewOf(picture), settings, found, error)) << error;
    // The block plus 12 dust pixels; the dust lies at x 3 to 36, spaced 3 apart in x and 4 in y,
    // so no two grains touch and none reaches the block at x 40.
    EXPECT_EQ(found.region.polygons.size(), 13u);
    // The block is 30 x 40 = 1200 pixels, plus one pixel for each grain.
    EXPECT_EQ(found.pixels, 30u * 40u + 12u);
    settings.smoothing = 1;
    ASSERT_TRUE(FindTissue(ViewOf(picture), settings, found, error)) << error;
    ASSERT_EQ(found.region.polygons.size(), 1u);
    // The block's edge pixels average a third of glass in and stay denser than 0.3; its four
    // corners, more than half glass, fall below.
    EXPECT_EQ(found.pixels, 30u * 40u - 4u);
}
