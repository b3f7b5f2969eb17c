#include "core/base/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace tintara;

TEST(Numbers, RoundHalfEven)
{
    const struct { double in; long long out; } cases[] = {
        {2.5, 2}, {3.5, 4}, {0.5, 0}, {1.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2},
        {2.5001, 3}, {-0.5, 0}, {254.5, 254}, {255.5, 256}, {0.0, 0}, {1e300, 9223372036854775807LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
    EXPECT_EQ(roundToInt(1e20), 2147483647);
}

TEST(Numbers, IntegerDivisionTruncatesTowardZero)
{
    EXPECT_EQ(intDiv(7, 2), 3);
    EXPECT_EQ(intDiv(-7, 2), -3);
    EXPECT_EQ(intDiv(7, -2), -3);
    EXPECT_EQ(clampChannel(-4), 0);
    EXPECT_EQ(clampChannel(300), 255);
    EXPECT_EQ(clampChannel(17), 17);
}

TEST(Numbers, FormatRealKeepsFifteenDigits)
{
    const struct { double in; const char* out; } cases[] = {
        {0.5, "0.5"}, {100, "100"}, {-0.75, "-0.75"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"}, {0.0001, "0.0001"}, {0.00001, "1E-05"},
        {123456789012345.0, "123456789012345"}, {1e15, "1E+15"}, {-0.0, "0"}, {0, "0"},
        {9999999999.0, "9999999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatReal(c.in), c.out) << c.in;
}

TEST(Numbers, NormalisedValuesCompareByTheirText)
{
    EXPECT_TRUE(normalisedEqual(0.1 + 0.2, 0.3));
    EXPECT_FALSE(normalisedEqual(0.3, 0.3000000001));
    EXPECT_DOUBLE_EQ(normalised(1.0 / 3), 0.333333333333333);
    EXPECT_DOUBLE_EQ(parseReal("0,125"), 0.125);
    EXPECT_DOUBLE_EQ(parseReal(" -1.5E+2x"), -150);
    EXPECT_DOUBLE_EQ(parseReal("abc"), 0);
}

// The normalised value is its fifteen-digit text read back, for every kind of double: the
// largest one's text reads as too large (0), the smallest ones' as themselves.
TEST(Numbers, NormalisedIsItsTextReadBack)
{
    std::vector<double> values = {0.0, -0.0, 1.0 / 3, -2.0 / 3, 0.1 + 0.2, 1e-5, 1e15, -123.456, 0.5,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(), 9.99999999999999949e22, 255.0 / 7};
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double v = 0;
        std::memcpy(&v, &x, sizeof v);
        values.push_back(v);
        values.push_back(static_cast<double>(x % 1000000) / 997.0);
    }
    for (const double v : values) {
        const double expected = parseReal(formatReal(v));
        const double got = normalised(v);
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << formatReal(v) << " " << got << " " << expected;
    }
}

TEST(Numbers, FormatSingleSevenDigits)
{
    const struct { double in; const char* out; } cases[] = {
        {12.5, "12.5"}, {100, "100"}, {27.3, "27.3"}, {100.0 / 3, "33.33333"}, {200.0 / 3, "66.66666"},
        {0, "0"}, {-1.25, "-1.25"}, {1234567.8, "1234568"}, {0.1 + 0.2, "0.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSingle(c.in), c.out) << c.in;
}

TEST(Numbers, LeadingNumberOfAText)
{
    const struct { const char* in; double out; } cases[] = {
        {"120", 120}, {"  12abc", 12}, {"abc", 0}, {"", 0}, {"-3.25", -3.25}, {"1,5", 1},
        {".5", 0.5}, {"1e3", 1000}, {"1e", 1}, {"+7", 7}, {"-", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(c.in), c.out) << c.in;
    EXPECT_EQ(leadingInteger("12.5"), 12);
    EXPECT_EQ(leadingInteger("13.5"), 14);
}

TEST(Numbers, ColourValueLayout)
{
    constexpr ColorValue c = rgbColor(1, 2, 3);
    static_assert(c == 1 + 2 * 256 + 3 * 65536);
    EXPECT_EQ(redOf(c), 1);
    EXPECT_EQ(greenOf(c), 2);
    EXPECT_EQ(blueOf(c), 3);
    EXPECT_EQ(redOf(-1), 255);
    EXPECT_EQ(blueOf(-1), 255);
    EXPECT_EQ(rgbColor(255, 255, 255), kUnsetColor);
}

// The same bytes whatever the user's locale: the core tests also run under a decimal-comma
// locale, where the C library's own conversions would write "33,8" and stop reading at a point.
TEST(Numbers, TextFormsIgnoreTheUserLocale)
{
    const struct { double in; const char* real; const char* single; } written[] = {
        {33.8, "33.8", "33.8"}, {66.7, "66.7", "66.7"}, {-1234.5678, "-1234.5678", "-1234.568"},
        {0.00001, "1E-05", "1E-05"}, {6.02e23, "6.02E+23", "6.02E+23"}, {-2.5e-7, "-2.5E-07", "-2.5E-07"},
        {1e15, "1E+15", "1E+15"}, {0.125, "0.125", "0.125"},
    };
    for (const auto& c : written) {
        EXPECT_EQ(formatReal(c.in), c.real) << c.in;
        EXPECT_EQ(formatSingle(c.in), c.single) << c.in;
        EXPECT_DOUBLE_EQ(parseReal(c.real), c.in) << c.real;
    }

    const struct { const char* text; double real; double leading; } read[] = {
        {"33.8", 33.8, 33.8}, {"33,8", 33.8, 33}, {"-1.5E+2", -150, -150}, {"+2.5", 2.5, 2.5},
        {".5", 0.5, 0.5}, {"5.", 5, 5}, {",5", 0.5, 0}, {" 0,125 mm", 0.125, 0}, {"1e-400", 0, 0},
        {"1e400", 0, 0}, {"2.5e", 2.5, 2.5},
    };
    for (const auto& c : read) {
        EXPECT_DOUBLE_EQ(parseReal(c.text), c.real) << c.text;
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.leading) << c.text;
    }
    EXPECT_EQ(leadingInteger("2.5"), 2);
    EXPECT_TRUE(normalisedEqual(33.8, parseReal("33,8")));
}
