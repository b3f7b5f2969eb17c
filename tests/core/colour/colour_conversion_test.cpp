/*
 * Tests the colour conversion helpers: RGB to HSL with hue in sector units, three-way max and min,
 * splitting a colour value into channels, resolving system colour codes, the reverse lookup of
 * system colours, black or white text for a background, HTML hex text, and the measure formulas
 * with their division-by-zero error. One test swaps the shared system colour table and puts the
 * defaults back at its end, so later tests see the default table.
 */
#include "core/colour/colour_measures.h"
#include "core/colour/colour_math.h"
#include "core/colour/system_colours.h"

#include <gtest/gtest.h>

using namespace tintara;

namespace {

// Setting the high bit on an index gives the code form that ColorToRGB and ColorToSysColor treat
// as a system colour rather than a plain value; for example, sysCode(15) is 0x8000000F.
constexpr ColorValue sysCode(int index) { return static_cast<ColorValue>(0x80000000u | static_cast<unsigned>(index)); }

} // namespace

TEST(RGBToHSL, HueSaturationLightnessTable)
{
    // Hue is in sector units, so red is 0, green 2 and blue 4, and L is (max + min) / 510. Trace
    // for (255, 0, 128): max is 255, min is 0 and d is 255. The red branch gives (0 - 128) / 255,
    // so H is -128/255, and L is 255/510 = 0.5.
    const struct { int r, g, b; double h, s, l; } cases[] = {
        {255, 0, 0, 0, 1, 0.5},
        {255, 255, 0, 1, 1, 0.5},       // red ties green: the red branch gives (g - b) / d
        {0, 255, 0, 2, 1, 0.5},
        {0, 255, 255, 3, 1, 0.5},       // green ties blue: the green branch
        {0, 0, 255, 4, 1, 0.5},
        {255, 0, 255, -1, 1, 0.5},      // magenta stays -1, never wrapped to 5
        {255, 0, 128, -128.0 / 255, 1, 0.5},
        {0, 0, 0, 0, 0, 0},
        {128, 128, 128, 0, 0, 128.0 / 255},
        {255, 255, 255, 0, 0, 1},
        {240, 200, 200, 0, 40.0 / 70, 440.0 / 510}, // L above 0.5: d / (2 - max - min)
        {100, 50, 50, 0, 50.0 / 150, 150.0 / 510},  // L below 0.5: d / (max + min)
    };
    // Each check streams the RGB triple, so a failing row names its input.
    for (const auto& c : cases) {
        const HSL hsl = RGBToHSL(c.r, c.g, c.b);
        EXPECT_NEAR(hsl.H, c.h, 1e-12) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(hsl.S, c.s, 1e-12) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(hsl.L, c.l, 1e-12) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(MaxMinOf3, PickTheExtremes)
{
    EXPECT_EQ(MaxOf3(1, 2, 3), 3);
    EXPECT_EQ(MaxOf3(3, 2, 1), 3);
    EXPECT_EQ(MaxOf3(2, 3, 1), 3);
    EXPECT_EQ(MaxOf3(2, 2, 2), 2);
    EXPECT_EQ(MinOf3(1, 2, 3), 1);
    EXPECT_EQ(MinOf3(3, 2, 1), 1);
    EXPECT_EQ(MinOf3(2, 1, 3), 1);
    EXPECT_EQ(MinOf3(-1, -1, 0), -1);
}

TEST(ColorToRGB, SplitsPlainValuesAndResolvesSystemCodes)
{
    const ResolvedColor white = ColorToRGB(-1);
    EXPECT_EQ(white.R, 255);
    EXPECT_EQ(white.G, 255);
    EXPECT_EQ(white.B, 255);

    // Red sits in the low byte, green in the next and blue in the third, so 0x12345678 gives R
    // 0x78, G 0x56 and B 0x34.
    const ResolvedColor plain = ColorToRGB(0x12345678); // bits 24-31 ignored
    EXPECT_EQ(plain.value, 0x12345678);
    EXPECT_EQ(plain.R, 0x78);
    EXPECT_EQ(plain.G, 0x56);
    EXPECT_EQ(plain.B, 0x34);

    // A plain colour that equals a system colour resolves to itself.
    const ColorValue face = systemColour(15);
    EXPECT_EQ(ColorToRGB(face).value, face);

    // setSystemColours replaces the shared table that ColorToRGB reads. The EXPECT checks that
    // follow do not abort on failure, so the restore at the end of the test still runs.
    SystemColourTable table = defaultSystemColours();
    table[15] = rgbColor(1, 2, 3);
    setSystemColours(table);
    const ResolvedColor button = ColorToRGB(sysCode(15));
    EXPECT_EQ(button.value, rgbColor(1, 2, 3));
    EXPECT_EQ(button.R, 1);
    EXPECT_EQ(button.G, 2);
    EXPECT_EQ(button.B, 3);
    setSystemColours(defaultSystemColours());

    EXPECT_EQ(ColorToRGB(sysCode(200)).value, 0); // no such index
}

TEST(ColorToSysColor, FirstMatchingIndexOrMinusOne)
{
    // A value with the high bit set, which includes negative numbers such as -5, is returned
    // unchanged and is not searched for.
    EXPECT_EQ(ColorToSysColor(-5), -5);
    EXPECT_EQ(ColorToSysColor(sysCode(3)), sysCode(3));
    // White is index 5 first (also 9, 14, 20): the lowest index wins.
    EXPECT_EQ(ColorToSysColor(rgbColor(255, 255, 255)), sysCode(5));
    // No system colour holds (1, 2, 3), so the lookup falls through to -1.
    EXPECT_EQ(ColorToSysColor(rgbColor(1, 2, 3)), -1);
}

TEST(ContrastTextColor, BlackOnlyOnLightBackgrounds)
{
    // Lowering a single channel to 182 turns the answer to white even when the other channels are
    // 255, as the next two checks show for red and for blue.
    EXPECT_EQ(ContrastTextColor(rgbColor(183, 183, 183)), 0);
    EXPECT_EQ(ContrastTextColor(rgbColor(182, 255, 255)), 16777215);
    EXPECT_EQ(ContrastTextColor(rgbColor(255, 255, 182)), 16777215);
    EXPECT_EQ(ContrastTextColor(-1), 0);
    EXPECT_EQ(ContrastTextColor(0), 16777215);
    EXPECT_EQ(ContrastTextColor(sysCode(6)), 16777215); // window frame: black background
}

TEST(ColorToHTML, RedGreenBlueUpperCase)
{
    // The hex text puts red first, although red is the low byte of the value: 255 gives FF0000,
    // and 16711680 (0xFF0000) gives 0000FF.
    EXPECT_EQ(ColorToHTML(255), "FF0000");
    EXPECT_EQ(ColorToHTML(16711680), "0000FF");
    EXPECT_EQ(ColorToHTML(rgbColor(0x0A, 0xB0, 0x0C)), "0AB00C");
    EXPECT_EQ(ColorToHTML(-1), "FFFFFF");
    EXPECT_EQ(ColorToHTML(0), "000000");
}

TEST(ColourMeasures, FormulasTable)
{
    EXPECT_DOUBLE_EQ(RedShare(50, 25, 25), 50);
    EXPECT_DOUBLE_EQ(GreenShare(50, 25, 25), 25);
    EXPECT_DOUBLE_EQ(BlueShare(10, 20, 30), 50);
    EXPECT_DOUBLE_EQ(BlueShare(1, 1, 1), 100.0 / 3); // not rounded
    // Both checks fit 255 * B / (R + G + B): 255 * 7 / 7 gives 255, and 255 * 1 / 3 gives 85.
    EXPECT_DOUBLE_EQ(BN(0, 0, 7), 255);
    EXPECT_DOUBLE_EQ(BN(1, 1, 1), 85);
    EXPECT_DOUBLE_EQ(Brown(255, 255, 0), -153);
    EXPECT_DOUBLE_EQ(Brown(0, 0, 200), 200);
    EXPECT_DOUBLE_EQ(GB(0, 255, 1), 255);
    EXPECT_DOUBLE_EQ(GB(9, 0, 4), 0);
    // AbsH gives the distance between its arguments: |0.5 - (-1)| is 1.5 and |0.5 - 4| is 3.5.
    EXPECT_DOUBLE_EQ(AbsH(0.5, -1), 1.5);
    EXPECT_DOUBLE_EQ(AbsH(0.5, 4), 3.5);
    EXPECT_DOUBLE_EQ(SPlusL(0.25, 0.5), 0.75);
    EXPECT_EQ(Illumination(10, 10, 11), 10);
    EXPECT_EQ(Illumination(10, 11, 11), 11);
    EXPECT_EQ(Illumination(255, 255, 255), 255);
}

TEST(ColourMeasures, UndefinedMeasuresThrowDivisionByZero)
{
    EXPECT_THROW(RedShare(0, 0, 0), ColourMathError);
    EXPECT_THROW(GreenShare(0, 0, 0), ColourMathError);
    EXPECT_THROW(BlueShare(0, 0, 0), ColourMathError);
    EXPECT_THROW(BN(0, 0, 0), ColourMathError);
    // GB throws when B is 0, whatever R and G are.
    EXPECT_THROW(GB(200, 100, 0), ColourMathError);
    EXPECT_NO_THROW(Brown(0, 0, 0));
    // If GB did not throw here, no check in the block would fail; the EXPECT_THROW above already
    // covers that case.
    try {
        GB(1, 1, 0);
    } catch (const ColourMathError& e) {
        EXPECT_EQ(e.number(), 11);
        EXPECT_STREQ(e.what(), "Division by zero");
    }
}
