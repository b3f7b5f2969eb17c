/*
 * These tests check the numbered sort-method table: each method's caption, sort field, whether it
 * splits into halves, and that its tag round-trips. They also check the border value read from the
 * settings store, the value each method reads from a colour, and the half a value falls in.
 */
#include "core/colour/colour_measures.h"
#include "core/colour/sort_methods.h"

#include <gtest/gtest.h>

using namespace tintara;

TEST(SortMethods, TableOfTagsCaptionsFieldsAndHalves)
{
    const struct { int n; const char* caption; int field; bool halves; } cases[] = {
        {0, "u n s o r t", 0, false}, {1, " Abs(H) ", 0, false}, {2, "H+RGB", 1, true},   {3, " Red ", 5, false},
        {4, " Green ", 5, false},     {5, " Blue ", 5, false},   {8, "  H+S ", 2, true},  {9, "  H+L ", 3, true},
        {11, " BN+L ", 3, true},      {12, " Brown+L ", 3, true}, {13, " GB+L ", 3, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sortMethodInfo(c.n).caption, std::string(c.caption));
        EXPECT_EQ(methodSortField(c.n), c.field) << c.n;
        EXPECT_EQ(methodHasHalves(c.n), c.halves) << c.n;
        EXPECT_TRUE(isSortMethod(c.n));
        EXPECT_EQ(methodOfTag(methodTag(c.n)), c.n);
    }
    // Numbers 6 and 10 are gaps in the table.
    EXPECT_FALSE(isSortMethod(6));
    EXPECT_FALSE(isSortMethod(10));
    // Text that is not exactly a method's tag gives -1: "ind" has no number, "inx1" has the wrong
    // prefix, and "ind1a" has trailing text.
    EXPECT_EQ(methodOfTag("ind"), -1);
    EXPECT_EQ(methodOfTag("inx1"), -1);
    EXPECT_EQ(methodOfTag("ind1a"), -1);
}

TEST(SortMethods, BalanceBorderReadsCommaAndEmpty)
{
    MemorySettingsStore store;
    // With nothing stored for the method, the border is 0.
    EXPECT_EQ(BalanceBorder(9, store), 0);
    // The key is "cdTextBordSetting_ind" plus the method number. A comma reads as a decimal point,
    // so "0,5" gives 0.5.
    store.setDia("cdTextBordSetting_ind9", "0,5");
    EXPECT_EQ(BalanceBorder(9, store), 0.5);
    store.setDia("cdTextBordSetting_ind12", "-0.75");
    EXPECT_EQ(BalanceBorder(12, store), -0.75);
    // The text form returns the stored text as written.
    EXPECT_EQ(BalanceBorderText(12, store), "-0.75");
    EXPECT_EQ(BorderCaption(1), "Start value=");
    EXPECT_EQ(BorderCaption(8), "H(border)  =");
    EXPECT_EQ(BorderCaption(12), "Br(border) =");
}

TEST(SortMethods, ReaderValuesPerMethod)
{
    const ColorValue redish = rgbColor(255, 0, 51);  // H = -0.2
    const ColorValue orange = rgbColor(255, 51, 0);  // H = 0.2
    EXPECT_EQ(ReaderValue(redish, 1, 0), 0.2);     // hue distance: both sides of red alike
    EXPECT_EQ(ReaderValue(orange, 1, 0), 0.2);
    // With the third argument 1, the orange's value becomes 0.8 instead of 0.2.
    EXPECT_EQ(ReaderValue(orange, 1, 1), 0.8);
    EXPECT_EQ(ReaderValue(orange, 2, 0), 0.2);
    // Method 3 (" Red ") reads the red component, here 50.
    EXPECT_EQ(ReaderValue(rgbColor(50, 25, 25), 3, 0), 50);
    EXPECT_EQ(ReaderValue(rgbColor(1, 1, 1), 5, 0), normalised(100.0 / 3));
    EXPECT_EQ(ReaderValue(rgbColor(240, 200, 200), 8, 0), normalised(40.0 / 70));
    // Pure blue has HSL lightness 0.5, and all four "+L" methods read that value.
    for (int m : {9, 11, 12, 13})
        EXPECT_EQ(ReaderValue(rgbColor(0, 0, 255), m, 0), 0.5) << m;
    // The unset colour under a halved method, and any colour under method 0, read as 0.
    EXPECT_EQ(ReaderValue(kUnsetColor, 9, 0), 0);
    EXPECT_EQ(ReaderValue(orange, 0, 0), 0);
    // The colour value 0 under method 3 throws ColourMathError; it does not read as 0.
    EXPECT_THROW(ReaderValue(0, 3, 0), ColourMathError);
}

TEST(SortMethods, HalfTwoStartsAtTheBorder)
{
    // A value equal to the border falls in half 2; anything below it falls in half 1.
    EXPECT_EQ(HalfOf(0.5, 0.5), 2);
    EXPECT_EQ(HalfOf(0.5, 0.499999999999999), 1);
    EXPECT_EQ(HalfOf(0.5, 0.1 + 0.4), 2); // compared as normalised values
    // -153 lies below the border -0.75, so it falls in half 1.
    EXPECT_EQ(HalfOf(-0.75, -153), 1);
}
