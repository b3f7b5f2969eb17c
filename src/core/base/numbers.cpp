#include "core/base/numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace tintara {

long long roundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = std::nearbyint(v); // default rounding mode is to nearest, ties to even
    if (r >= 9.2e18)
        return std::numeric_limits<long long>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

int roundToInt(double v)
{
    const long long r = roundHalfEven(v);
    if (r > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

namespace {

std::string formatG(double v, int digits)
{
    if (v == 0.0 || !std::isfinite(v))
        return "0";
    // std::to_chars writes the "C" locale's %g whatever locale the user runs with; the stored
    // and shown form has an upper-case exponent, as %G writes it.
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits).ptr;
    std::string text(buf, end);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

// Scans the leading number of text; with commaIsPoint a decimal comma stands for the point.
double scanNumber(std::string_view text, bool commaIsPoint)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::string num;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            num += '-';
        ++i;
    }
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        num += text[i++];
        digits = true;
    }
    if (i < text.size() && (text[i] == '.' || (commaIsPoint && text[i] == ','))) {
        num += '.';
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            num += text[i++];
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exp += text[j++];
        bool expDigits = false;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            exp += text[j++];
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    // std::from_chars reads a point in every locale (strtod would stop at it under a
    // decimal-comma locale). A number too large or too small for a double reads 0.
    double v = 0.0;
    const std::errc error = std::from_chars(num.data(), num.data() + num.size(), v).ec;
    return error == std::errc() && std::isfinite(v) ? v : 0.0;
}

} // namespace

std::string formatReal(double v) { return formatG(v, 15); }

double parseReal(std::string_view text) { return scanNumber(text, true); }

double normalised(double v)
{
    // parseReal(formatReal(v)) without the texts: the digits formatReal writes, read back as
    // parseReal reads them (it takes exactly those characters).
    if (v == 0.0 || !std::isfinite(v))
        return 0.0;
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr;
    double read = 0.0;
    const std::errc error = std::from_chars(buf, end, read).ec;
    return error == std::errc() && std::isfinite(read) ? read : 0.0;
}

bool normalisedEqual(double a, double b) { return formatReal(a) == formatReal(b); }

std::string formatSingle(double v) { return formatG(static_cast<double>(static_cast<float>(v)), 7); }

double leadingNumber(std::string_view text) { return scanNumber(text, false); }

long long leadingInteger(std::string_view text) { return roundHalfEven(leadingNumber(text)); }

std::string intText(long long v) { return std::to_string(v); }

std::string FixedNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return "";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return "";
    std::string text(buffer, end);
    // A small negative value rounds to "-0.00..."; the sign means nothing there.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

} // namespace tintara
