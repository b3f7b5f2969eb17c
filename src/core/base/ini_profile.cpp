#include "core/base/ini_profile.h"

#include "core/base/kept_file.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

namespace tintara {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

// The section name of a header line, or nothing when the line is not a header.
std::optional<std::string_view> headerName(std::string_view line)
{
    line = trimmed(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const size_t close = line.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(line.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// The key and raw value of a "key=value" line; comments and lines without "=" give nothing.
std::optional<KeyValue> keyValue(std::string_view line)
{
    const std::string_view body = trimmed(line);
    if (body.empty() || body.front() == ';' || body.front() == '[')
        return std::nullopt;
    const size_t equals = body.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view key = trimmed(body.substr(0, equals));
    if (key.empty())
        return std::nullopt;
    return KeyValue{key, trimmed(body.substr(equals + 1))};
}

std::string unquoted(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Cuts to at most limit bytes without splitting a UTF-8 sequence.
std::string cutTo(std::string text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    text.resize(end);
    return text;
}

IniDocument load(const std::string& path)
{
    const std::optional<std::string> bytes = ReadKeptFile(path);
    return IniDocument::parse(bytes ? std::string_view(*bytes) : std::string_view());
}

} // namespace

IniDocument IniDocument::parse(std::string_view text)
{
    IniDocument doc;
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) {
        doc.bom_ = kBom;
        text.remove_prefix(kBom.size());
    }
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        Line line;
        if (newline == std::string_view::npos) {
            line.text = text;
            text = {};
        } else {
            const bool crlf = newline > 0 && text[newline - 1] == '\r';
            line.text = text.substr(0, crlf ? newline - 1 : newline);
            line.eol = crlf ? "\r\n" : "\n";
            text.remove_prefix(newline + 1);
        }
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

std::string IniDocument::text() const
{
    std::string out = bom_;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

std::optional<std::pair<size_t, size_t>> IniDocument::sectionBody(std::string_view section) const
{
    section = trimmed(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto name = headerName(lines_[i].text);
        if (!name || !sameName(*name, section))
            continue;
        size_t end = i + 1;
        while (end < lines_.size() && !headerName(lines_[end].text))
            ++end;
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

std::optional<size_t> IniDocument::keyLine(size_t first, size_t last, std::string_view key) const
{
    key = trimmed(key);
    for (size_t i = first; i < last; ++i) {
        const auto entry = keyValue(lines_[i].text);
        if (entry && sameName(entry->key, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const auto body = sectionBody(section);
    if (!body)
        return std::nullopt;
    const auto line = keyLine(body->first, body->second, key);
    if (!line)
        return std::nullopt;
    return unquoted(keyValue(lines_[*line].text)->value);
}

bool IniDocument::hasSection(std::string_view section) const { return sectionBody(section).has_value(); }

std::vector<std::string> IniDocument::keys(std::string_view section) const
{
    std::vector<std::string> result;
    for (const auto& entry : entries(section))
        result.push_back(entry.first);
    return result;
}

ProfileEntries IniDocument::entries(std::string_view section) const
{
    ProfileEntries result;
    const auto body = sectionBody(section);
    if (!body)
        return result;
    // Names already listed, folded to lower case: a look-up per line keeps a section of many
    // keys linear to read.
    std::unordered_set<std::string> seen;
    std::string folded;
    for (size_t i = body->first; i < body->second; ++i) {
        const auto entry = keyValue(lines_[i].text);
        if (!entry)
            continue;
        folded.assign(entry->key);
        std::transform(folded.begin(), folded.end(), folded.begin(), lowerAscii);
        if (seen.insert(folded).second)
            result.emplace_back(std::string(entry->key), unquoted(entry->value));
    }
    return result;
}

bool IniDocument::canWrite(std::string_view section, std::string_view key, std::string_view value)
{
    section = trimmed(section);
    key = trimmed(key);
    return !section.empty() && !key.empty() && key.front() != ';' && key.front() != '[' &&
           key.find('=') == std::string_view::npos && section.find(']') == std::string_view::npos &&
           !hasLineBreak(section) && !hasLineBreak(key) && !hasLineBreak(value);
}

bool IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    if (!canWrite(section, key, value))
        return false;
    section = trimmed(section);
    key = trimmed(key);
    const auto terminateLast = [this] {
        if (!lines_.empty() && lines_.back().eol.empty())
            lines_.back().eol = "\r\n";
    };

    const auto body = sectionBody(section);
    if (!body) {
        terminateLast();
        if (!lines_.empty() && !trimmed(lines_.back().text).empty())
            lines_.push_back({"", "\r\n"});
        lines_.push_back({"[" + std::string(section) + "]", "\r\n"});
        lines_.push_back({std::string(key) + "=" + std::string(value), "\r\n"});
        return true;
    }

    if (const auto line = keyLine(body->first, body->second, key)) {
        // Keep the key as the file spells it.
        const std::string replaced = std::string(keyValue(lines_[*line].text)->key) + "=" + std::string(value);
        if (lines_[*line].text == replaced)
            return false;
        lines_[*line].text = replaced;
        return true;
    }

    // A new key goes after the section's last non-blank line, before the blank lines that
    // separate it from the next section.
    size_t at = body->second;
    while (at > body->first && trimmed(lines_[at - 1].text).empty())
        --at;
    if (at == lines_.size())
        terminateLast();
    else if (lines_[at - 1].eol.empty())
        lines_[at - 1].eol = "\r\n";
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  Line{std::string(key) + "=" + std::string(value), "\r\n"});
    return true;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, int size, const std::string& path)
{
    if (size <= 0)
        return {};
    return GetProfileString(load(path), section, key, defaultValue, size);
}

std::string GetProfileString(const IniDocument& document, const std::string& section, const std::string& key,
                             const std::string& defaultValue, int size)
{
    if (size <= 0)
        return {};
    std::optional<std::string> found = document.value(section, key);
    std::string answer;
    if (found) {
        answer = std::move(*found);
    } else {
        answer = defaultValue;
        while (!answer.empty() && answer.back() == ' ')
            answer.pop_back();
    }
    return cutTo(std::move(answer), static_cast<size_t>(size - 1));
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path)
{
    return WritePrivateProfileStrings({{section, key, value}}, path);
}

bool WritePrivateProfileStrings(const std::vector<ProfileWrite>& writes, const std::string& path)
{
    for (const ProfileWrite& w : writes)
        if (!IniDocument::canWrite(w.section, w.key, w.value))
            return false;
    const std::optional<std::string> bytes = ReadKeptFile(path);
    if (!bytes) {
        // A file that exists but cannot be read (too large, not a regular file) is left alone.
        std::error_code ec;
        if (std::filesystem::exists(path, ec) || ec)
            return false;
    }
    IniDocument doc = IniDocument::parse(bytes ? std::string_view(*bytes) : std::string_view());
    bool changed = false;
    for (const ProfileWrite& w : writes)
        changed = doc.setValue(w.section, w.key, w.value) || changed;
    if (!changed && bytes)
        return true; // already so on disk
    return WriteKeptFile(path, doc.text());
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& path)
{
    return load(path).keys(section);
}

ProfileEntries GetPrivateProfileSection(const std::string& section, const std::string& path)
{
    return load(path).entries(section);
}

} // namespace tintara
