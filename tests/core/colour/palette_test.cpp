/*
 * Checks the colour tables and the painting helpers built on them. ColourTable holds entries
 * reached by 1-based index, and its ClosestIndex is the reference that PaletteLookup and
 * SmallPaletteLookup must match entry for entry, ties included, over random colours and whole
 * grids. The map tests paint numbered squares onto either a PixelBuffer or a RecordingSurface.
 * They check both the pixels and the colour list that PaintMapSquare keeps in step with the
 * painted square.
 */
#include "core/picture/colour_table.h"
#include "core/colour/colour_map_painter.h"
#include "core/picture/pixel_buffer.h"
#include "core/picture/colour_table_lookup.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <random>

#include <gtest/gtest.h>

using namespace tintara;

// Entries are 1-based, so 16 is the last one; after Clear, ClosestIndex has no entry to return and
// gives 0.
TEST(ColourTable, SixteenColourTable)
{
    ColourTable p;
    p.Create16Colour();
    ASSERT_EQ(p.Count(), 16);
    EXPECT_EQ((std::array{p.Red(2), p.Green(2), p.Blue(2)}), (std::array{128, 0, 0}));
    EXPECT_EQ((std::array{p.Red(8), p.Green(8), p.Blue(8)}), (std::array{192, 192, 192}));
    EXPECT_EQ((std::array{p.Red(14), p.Green(14), p.Blue(14)}), (std::array{255, 0, 255}));
    EXPECT_EQ((std::array{p.Red(16), p.Green(16), p.Blue(16)}), (std::array{255, 255, 255}));
    p.Clear();
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(p.ClosestIndex(1, 2, 3), 0);
}

TEST(ColourTable, HalfToneCube)
{
    ColourTable p;
    p.CreateHalfTone();
    ASSERT_EQ(p.Count(), 256);
    // The first 125 entries form a 5x5x5 cube where red changes fastest, green every 5 entries and
    // blue every 25; entry 1 + 25*3 + 5*1 + 2 = 83 takes red level 2 (128), green level 1 (64) and
    // blue level 3 (192). Entries 126 to 256 stay black.
    const struct { int index, r, g, b; } cases[] = {
        {1, 0, 0, 0},     {2, 64, 0, 0},        {5, 255, 0, 0}, {6, 0, 64, 0},   {26, 0, 0, 64},
        {125, 255, 255, 255}, {126, 0, 0, 0}, {256, 0, 0, 0}, {1 + 25 * 3 + 5 * 1 + 2, 128, 64, 192}};
    for (const auto& c : cases)
        EXPECT_EQ((std::array{p.Red(c.index), p.Green(c.index), p.Blue(c.index)}), (std::array{c.r, c.g, c.b}))
            << "entry " << c.index;
}

// Entry 1 is black, so dark greys land on it, and a tie goes to the lower index.
TEST(ColourTable, ClosestIndex)
{
    ColourTable p;
    p.Create16Colour();
    EXPECT_EQ(p.ClosestIndex(10, 10, 10), 1);
    EXPECT_EQ(p.ClosestIndex(100, 100, 100), 9);
    EXPECT_EQ(p.ClosestIndex(64, 0, 0), 1);    // tie between black and dark red: the lower index
    EXPECT_EQ(p.ClosestIndex(192, 192, 192), 8); // exact match
    EXPECT_EQ(p.ClosestIndex(255, 0, 255), 14);
    EXPECT_EQ(p.ClosestIndex(250, 250, 10), 12);
}

namespace {
// Records every rectangle painted.
struct RecordingSurface : PaintSurface {
    struct Rect { int l, t, r, b; ColorValue c; };
    std::vector<Rect> rects;
    // Counts refresh calls so a test can tell that one paint ends with exactly one refresh.
    int refreshes = 0;
    void fillRect(int l, int t, int r, int b, ColorValue c) override { rects.push_back({l, t, r, b, c}); }
    void refresh() override { ++refreshes; }
};
} // namespace

TEST(modPaint256, SquareCornersAndOutline)
{
    // The expected corners fit 17 squares to a row, 16 pixels apart, starting at 1: square 20 is
    // row 1, column 3, so left 3*16+1 = 49 and top 1*16+1 = 17; square 237 is row 13, column 16.
    EXPECT_EQ(MapSquareLeft(20), 49);
    EXPECT_EQ(MapSquareTop(20), 17);
    EXPECT_EQ(MapSquareLeft(237), 16 * 16 + 1);
    EXPECT_EQ(MapSquareTop(237), 13 * 16 + 1);

    PixelBuffer map;
    ASSERT_TRUE(map.Create(300, 240));
    map.fillRect(0, 0, 300, 240, rgbColor(9, 9, 9));
    std::vector<ColorValue> colours{5, 6};
    const MapSquareColours pens{rgbColor(1, 1, 1), kUnsetColor};
    PaintMapSquare(map, 20, 0, false, colours, pens);
    // The square covers 49..64 x 17..32: outline on its border, unset colour inside.
    EXPECT_EQ(map.GetPixel(49, 17), rgbColor(1, 1, 1));
    EXPECT_EQ(map.GetPixel(64, 32), rgbColor(1, 1, 1));
    EXPECT_EQ(map.GetPixel(64, 20), rgbColor(1, 1, 1));
    EXPECT_EQ(map.GetPixel(50, 18), kUnsetColor);
    EXPECT_EQ(map.GetPixel(63, 31), kUnsetColor);
    // Pixels just outside the border keep the background, so the outline stays within 49..64.
    EXPECT_EQ(map.GetPixel(65, 20), rgbColor(9, 9, 9));
    EXPECT_EQ(map.GetPixel(48, 20), rgbColor(9, 9, 9));
    // The list grows to square + 1 entries: the two existing values stay, the gap fills with 0,
    // and the painted square's slot holds kUnsetColor, the colour its inside was painted with.
    ASSERT_EQ(colours.size(), 21u);
    EXPECT_EQ(colours[0], 5);
    EXPECT_EQ(colours[1], 6);
    EXPECT_EQ(colours[2], 0);
    EXPECT_EQ(colours[20], kUnsetColor);
}

TEST(modPaint256, MapColorsFollowThePaintedSquare)
{
    RecordingSurface map;
    std::vector<ColorValue> colours(30, 77);
    PaintMapSquare(map, 3, rgbColor(200, 10, 10), false, colours);
    ASSERT_EQ(colours.size(), 4u); // values above the square are dropped
    EXPECT_EQ(colours[3], rgbColor(200, 10, 10));
    EXPECT_EQ(colours[2], 77);
    EXPECT_EQ(map.refreshes, 1);

    map.rects.clear();
    // Squares outside 0..237 are ignored: nothing is painted and the list is left as it was.
    for (int square : {-1, 238, 1000})
        PaintMapSquare(map, square, 5, false, colours);
    EXPECT_TRUE(map.rects.empty());
    EXPECT_EQ(colours.size(), 4u);

    // With the flag set, the call repaints square 0 alone and leaves a list holding a single 0.
    PaintMapSquare(map, 100, 5, true, colours);
    EXPECT_EQ(colours, std::vector<ColorValue>{0});
    ASSERT_FALSE(map.rects.empty());
    for (const auto& r : map.rects) { // only square 0 is touched
        EXPECT_GE(r.l, 1);
        EXPECT_GE(r.t, 1);
        EXPECT_LE(r.r, 17);
        EXPECT_LE(r.b, 17);
    }
}

TEST(modPaint256, DrawSquareRectThickPen)
{
    PixelBuffer dib;
    ASSERT_TRUE(dib.Create(10, 10));
    // With a pen of 2 the outline is two pixels thick inside the rectangle, and the right and
    // bottom bounds are excluded: (8,8) is outline while (9,9) stays at 0.
    DrawSquareRect(dib, 2, 1, 1, 9, 9, rgbColor(255, 0, 0), rgbColor(0, 0, 255));
    EXPECT_EQ(dib.GetPixel(1, 1), rgbColor(255, 0, 0));
    EXPECT_EQ(dib.GetPixel(2, 2), rgbColor(255, 0, 0));
    EXPECT_EQ(dib.GetPixel(3, 3), rgbColor(0, 0, 255));
    EXPECT_EQ(dib.GetPixel(8, 8), rgbColor(255, 0, 0));
    EXPECT_EQ(dib.GetPixel(9, 9), 0);
}

TEST(PaletteLookup, AgreesWithClosestIndex)
{
    ColourTable sixteen, halftone, odd;
    sixteen.Create16Colour();
    halftone.CreateHalfTone();
    for (int i = 0; i < 40; ++i) // duplicates and close neighbours test the tie rule
        odd.Add((i * 37) % 256, (i * 91) % 256 / 2 * 2, i % 3 == 0 ? 100 : 101);
    // A fixed seed keeps the random colours the same on every run.
    std::mt19937 rng(1);
    for (const ColourTable* p : {&sixteen, &halftone, &odd}) {
        const PaletteLookup lookup(*p);
        for (int n = 0; n < 40000; ++n) {
            const int r = static_cast<int>(rng() % 256), g = static_cast<int>(rng() % 256), b = static_cast<int>(rng() % 256);
            ASSERT_EQ(lookup.ClosestIndex(r, g, b), p->ClosestIndex(r, g, b)) << r << "," << g << "," << b;
        }
        // Channel values on both sides of multiples of 32 and 64 add fixed cases besides the
        // random ones.
        for (int v : {0, 7, 8, 31, 32, 63, 64, 96, 127, 128, 160, 191, 192, 224, 255})
            for (int w : {0, 64, 128, 255})
                ASSERT_EQ(lookup.ClosestIndex(v, w, v), p->ClosestIndex(v, w, v));
    }
    // An empty table gives 0, as ClosestIndex does.
    ColourTable empty;
    EXPECT_EQ(PaletteLookup(empty).ClosestIndex(1, 2, 3), 0);
}

namespace {

// Every colour whose channels lie on a grid of the given step (the extremes always included).
template <typename Lookup>
void expectAgreementOnGrid(const Lookup& lookup, const ColourTable& p, int step)
{
    // Running to 256 + step and clamping makes 255 a sampled value even when step does not divide
    // it.
    for (int r = 0; r < 256 + step; r += step)
        for (int g = 0; g < 256 + step; g += step)
            for (int b = 0; b < 256 + step; b += step) {
                const int rr = std::min(r, 255), gg = std::min(g, 255), bb = std::min(b, 255);
                ASSERT_EQ(lookup.ClosestIndex(rr, gg, bb), p.ClosestIndex(rr, gg, bb)) << rr << "," << gg << "," << bb;
            }
}

// Repeats the whole list copies times, so each duplicate comes after every original.
ColourTable paletteOf(std::initializer_list<std::array<int, 3>> colours, int copies = 1)
{
    ColourTable p;
    for (int i = 0; i < copies; ++i)
        for (const auto& c : colours)
            p.Add(c[0], c[1], c[2]);
    return p;
}

} // namespace

// The colour at the far corner of the cube from every entry has no nearest entry: 0, whatever
// the size of the table.
TEST(PaletteLookup, NoEntryAtTheLargestDistance)
{
    // Black lies at the greatest possible distance from white and is expected to give 0, while
    // (0,0,1), one step closer, already finds entry 1.
    const ColourTable whites = paletteOf({{255, 255, 255}}, 17);
    const PaletteLookup lookup(whites);
    EXPECT_EQ(whites.ClosestIndex(0, 0, 0), 0);
    EXPECT_EQ(lookup.ClosestIndex(0, 0, 0), 0);
    EXPECT_EQ(lookup.ClosestIndex(0, 0, 1), 1);
    expectAgreementOnGrid(lookup, whites, 15);
    // Three entries six times over give 18 entries holding only two distinct colours, opposite
    // corners of the cube.
    const ColourTable corners = paletteOf({{255, 0, 255}, {0, 255, 0}, {255, 0, 255}}, 6);
    expectAgreementOnGrid(PaletteLookup(corners), corners, 15);
}

TEST(SmallPaletteLookup, AgreesWithClosestIndex)
{
    ColourTable sixteen, dense;
    sixteen.Create16Colour();
    for (int i = 0; i < 16; ++i) // duplicates and close neighbours test the tie rule
        dense.Add((i * 37) % 256, (i * 91) % 256 / 2 * 2, i % 3 == 0 ? 100 : 101);
    // Tables of at most 16 entries, an empty one included, each checked on a 5-step grid and on
    // 20000 random colours.
    const ColourTable tables[] = {
        sixteen,
        dense,
        ColourTable{},
        paletteOf({{255, 255, 255}}),                       // black has no nearest entry
        paletteOf({{0, 0, 0}, {255, 255, 255}}),
        paletteOf({{255, 0, 255}, {0, 255, 0}}, 8),         // sixteen, every colour twice over
        paletteOf({{10, 20, 30}, {10, 20, 30}, {200, 0, 0}}), // an exact match goes to the first
    };
    for (const ColourTable& p : tables) {
        const auto lookup = std::make_unique<SmallPaletteLookup>(p);
        expectAgreementOnGrid(*lookup, p, 5);
        // Reseeded for each table so every table sees the same colours.
        std::mt19937 rng(2);
        for (int n = 0; n < 20000; ++n) {
            const int r = static_cast<int>(rng() % 256), g = static_cast<int>(rng() % 256), b = static_cast<int>(rng() % 256);
            ASSERT_EQ(lookup->ClosestIndex(r, g, b), p.ClosestIndex(r, g, b)) << r << "," << g << "," << b;
        }
    }
}
