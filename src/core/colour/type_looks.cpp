/*
 * Parses and prints mark colours, checks type names, and keeps one process-wide TypeLooks. Both
 * colour forms pack red into the low byte of a ColorValue, and TypeColourText reads it back from
 * there. The looks sit in a function-local static behind a mutex, and every read and write takes
 * that lock. CurrentTypeLooks returns a copy, so a caller never holds the shared value.
 */
#include "core/colour/type_looks.h"

#include <mutex>

namespace tintara {

namespace {

// A function-local static is built on first use, and C++ makes that first initialisation
// thread-safe.
std::mutex& looksMutex()
{
    static std::mutex m;
    return m;
}

TypeLooks& looks()
{
    static TypeLooks l;
    return l;
}

std::string trimBlanks(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    // Cuts from the first to the last non-blank character: "  ab " gives a = 2 and last = 3, so
    // the length is 2.
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Code points of valid UTF-8 text; -1 when the text is not valid UTF-8.
long utf8Length(const std::string& s)
{
    long count = 0;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx
        // gives 3, and 11110xxx gives 4. A continuation byte or any other lead gives 0, and the
        // text is rejected.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return -1;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return -1;
        i += n;
        ++count;
    }
    return count;
}

} // namespace

std::optional<ColorValue> ParseTypeColour(const std::string& text)
{
    const std::string t = trimBlanks(text);
    if (t.size() == 7 && t[0] == '#') {
        if (t.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            return std::nullopt;
        const unsigned long v = std::stoul(t.substr(1), nullptr, 16);
        // In "#RRGGBB", red is in the high byte of v, so red and blue swap places: "#102030" gives
        // v = 0x102030 and then 0x302010.
        return static_cast<ColorValue>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
    }
    int parts[3] = {0, 0, 0};
    size_t at = 0;
    for (int p = 0; p < 3; ++p) {
        // Only the first two parts end at a comma, and the third runs to the end. So "1,2,3,4" has
        // the third part "3,4", which fails the digit check.
        const size_t end = p < 2 ? t.find(',', at) : t.size();
        if (end == std::string::npos)
            return std::nullopt;
        const std::string part = trimBlanks(t.substr(at, end - at));
        // At most three digits keeps stoi in range before the check against 255.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        parts[p] = std::stoi(part);
        if (parts[p] > 255)
            return std::nullopt;
        at = end + 1;
    }
    return static_cast<ColorValue>(parts[0] | (parts[1] << 8) | (parts[2] << 16));
}

std::string TypeColourText(ColorValue colour)
{
    return std::to_string(colour & 0xFF) + "," + std::to_string((colour >> 8) & 0xFF) + "," +
           std::to_string((colour >> 16) & 0xFF);
}

std::string TrimTypeName(const std::string& name) { return trimBlanks(name); }

std::string TypeNameProblem(const std::string& name)
{
    const std::string t = trimBlanks(name);
    // Bytes 0x80 and above pass this check and are judged as UTF-8 below.
    for (const char c : t)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "it holds control characters";
    const long length = utf8Length(t);
    if (length < 0)
        return "it is not UTF-8 text";
    // The limit counts code points, not bytes.
    if (length > kTypeNameMaxLength)
        return "it is longer than " + std::to_string(kTypeNameMaxLength) + " characters";
    return "";
}

TypeLooks CurrentTypeLooks()
{
    std::lock_guard<std::mutex> lock(looksMutex());
    return looks();
}

void SetTypeLooks(const TypeLooks& l)
{
    std::lock_guard<std::mutex> lock(looksMutex());
    looks() = l;
}

std::string TypeNameOf(int typeIndex)
{
    // An index outside 0..5 returns at once, without taking the lock.
    if (typeIndex < 0 || typeIndex >= 6)
        return "";
    std::lock_guard<std::mutex> lock(looksMutex());
    return looks().names[static_cast<size_t>(typeIndex)];
}

std::optional<ColorValue> TypeColourOf(int typeIndex)
{
    if (typeIndex < 0 || typeIndex >= 6)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(looksMutex());
    return looks().colours[static_cast<size_t>(typeIndex)];
}

} // namespace tintara
