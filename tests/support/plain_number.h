#pragma once
// The text std::to_string gives a double in the "C" locale (six decimals, a point), whatever
// locale the tests run under: fakes log progress values in this form.
#include <charconv>
#include <string>

namespace tintara::testing {

inline std::string plainNumber(double v)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6).ptr;
    return std::string(text, end);
}

} // namespace tintara::testing
