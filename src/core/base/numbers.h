#pragma once
// The program's arithmetic words, written once: rounding, integer division, the normalised
// value, the single-precision text form, the leading number of a text and the colour value
// layout. Every other module uses these and none rolls its own.
#include <cstdint>
#include <string>
#include <string_view>

namespace tintara {

// "Rounded": to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
long long roundHalfEven(double v);
int roundToInt(double v);

// Integer division truncates toward zero, as C++ division of integers already does; the name
// marks the places where the rule matters.
constexpr long long intDiv(long long a, long long b) { return a / b; }

// A channel result clamped to 0..255.
constexpr int clampChannel(long long v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v)); }

// A real written with at most 15 significant digits and no trailing zeros, with an exponent
// ("1E-05", "1E+15") where the plain form would need more digits: 0.5 -> "0.5", 100 -> "100".
std::string formatReal(double v);

// A real read back from text: the leading number, a decimal comma read as a point.
// A text without a number reads 0.
double parseReal(std::string_view text);

// The normalised value: formatted with formatReal and read back. Comparisons between values in
// the sort methods are comparisons of normalised values.
double normalised(double v);
bool normalisedEqual(double a, double b);

// The single-precision text form: the value rounded to a 32-bit float and written with at most
// 7 significant digits, no trailing zeros (12.5, 100, 27.3).
std::string formatSingle(double v);

// The leading number of a text: leading blanks skipped, an optional sign, digits, an optional
// point with digits and an optional exponent. Reading stops at the first character that does not
// fit; a text without a number reads 0. A comma is not a decimal point here.
double leadingNumber(std::string_view text);

// The leading number as an integer ("12abc" -> 12, "abc" -> 0), rounded as above.
long long leadingInteger(std::string_view text);

// Decimal text of an integer, as settings and files store it.
std::string intText(long long v);

// Colour value: R + 256 G + 65536 B in a signed 32-bit integer; negative values are system
// colour codes and -1 is what a pixel outside a picture reads as.
using ColorValue = int32_t;
constexpr ColorValue kUnsetColor = 16777215;  // white: an empty reader or map square
constexpr ColorValue kWhiteTarget = 16777214; // a target whose average is white is stored as this
constexpr ColorValue kOutsidePicture = -1;

constexpr ColorValue rgbColor(int r, int g, int b) { return r + 256 * g + 65536 * b; }
constexpr int redOf(ColorValue c) { return c & 255; }
constexpr int greenOf(ColorValue c) { return (c & 65280) / 256; }
constexpr int blueOf(ColorValue c) { return (c & 16711680) / 65536; }

// A number with a fixed count of decimals, never "-0.0000".
std::string FixedNumber(double value, int decimals);

} // namespace tintara
