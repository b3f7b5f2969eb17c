#pragma once
// INI profile files: the window position file and the setup files. They follow the rules other
// INI tools expect, so a user can keep editing them by hand:
// - "[name]" starts a section; "key=value" sets a key; a line starting with ";" is a comment;
//   any other line is kept but means nothing.
// - Section and key names are compared without regard to case; only the first section of a name
//   is looked at, and within it the first line of a key.
// - A value is read without its surrounding blanks, and without one pair of enclosing double or
//   single quotes.
// - Writing changes only the line of the key (or adds one); comments, blank lines, other sections
//   and unknown lines stay as they are, with their own line endings. New lines end in CR LF.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tintara {

using ProfileEntries = std::vector<std::pair<std::string, std::string>>;

// One profile file held as its lines, for reading and editing in memory.
class IniDocument {
public:
    static IniDocument parse(std::string_view text);
    std::string text() const;

    // The value as read (trimmed, unquoted), or nothing when the section or key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    // The keys of a section in file order, as spelled in the file; comments and lines without "="
    // are left out, and a key that appears twice is listed once.
    std::vector<std::string> keys(std::string_view section) const;
    // Each key of keys() with its value.
    ProfileEntries entries(std::string_view section) const;

    // Writes value exactly as given; returns whether the text changed. Names that cannot be
    // written as one line ("=" or a line break in a key, "]" or a line break in a section, a line
    // break in the value, an empty key) are refused with false and change nothing.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);

    static bool canWrite(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Line {
        std::string text;
        std::string eol; // "\r\n", "\n" or "" for an unterminated last line
    };
    // [first, last) lines of the section's body, or nothing.
    std::optional<std::pair<size_t, size_t>> sectionBody(std::string_view section) const;
    std::optional<size_t> keyLine(size_t first, size_t last, std::string_view key) const;

    std::string bom_;
    std::vector<Line> lines_;
};

// The value of key in section of the file at path, or defaultValue (less its trailing blanks) when
// the file, section or key is missing or the file cannot be read. The answer is cut to size - 1
// bytes, never inside a UTF-8 character; size <= 0 gives the empty text.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, int size, const std::string& path);

// The same answer from a file already read: for a caller that reads many keys of one file, which
// then reads and parses it once and sees one version of it throughout.
std::string GetProfileString(const IniDocument& document, const std::string& section, const std::string& key,
                             const std::string& defaultValue, int size);

// Sets key in section of the file at path, creating the key, the section, the file and its folder
// as needed. The file is replaced atomically; false means nothing was changed on disk.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path);

// Several keys in one replacement of the file, in order; all or nothing. For writers of whole
// setup files, which would otherwise replace the file once per key.
struct ProfileWrite {
    std::string section;
    std::string key;
    std::string value;
};
bool WritePrivateProfileStrings(const std::vector<ProfileWrite>& writes, const std::string& path);

// The keys of a section in file order; empty when the file or section is missing.
std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& path);

// The keys of a section with their values, in file order.
ProfileEntries GetPrivateProfileSection(const std::string& section, const std::string& path);

} // namespace tintara
