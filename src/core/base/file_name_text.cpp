#include "core/base/file_name_text.h"

namespace tintara {

namespace {

// The length of the UTF-8 character at at, or 0 when the bytes there are none.
size_t utf8Length(std::string_view s, size_t at)
{
    const auto byte = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned c = byte(at);
    if (c < 0x80)
        return 1;
    const auto follows = [&](size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(k) >= low && byte(k) <= high;
    };
    if (c >= 0xC2 && c <= 0xDF)
        return follows(at + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2) && follows(at + 3) ? 4 : 0;
    }
    return 0;
}

} // namespace

bool IsUtf8Text(std::string_view bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = utf8Length(bytes, at);
        if (n == 0)
            return false;
        at += n;
    }
    return true;
}

std::string FileNameText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        if (const size_t n = utf8Length(bytes, at); n > 0) {
            text.append(bytes.substr(at, n));
            at += n;
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[at++]);
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

} // namespace tintara
