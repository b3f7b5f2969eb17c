/*
 * Copies the eleven auto-detect keys, and optionally a working-scale key, between a settings store
 * and the AUTODETECT section of an INI file. Writing parses the file's current text, sets these
 * keys on it and writes the whole text back atomically. Reading works either on a path through the
 * profile reader or on an already parsed document. It walks the keys in kReadOrder, cuts each
 * value at its first control character and to the key's longest length, and puts the key's default
 * in place of an empty value.
 */
#include "core/detection/detection_setup_file.h"
#include "core/detection/detection_setup_text.h"

#include <charconv>

#include "core/base/atomic_file.h"
#include "core/base/ini_profile.h"
#include "core/program/shared_procedures.h"

#include <array>

namespace tintara {

namespace {

struct AutoDetectKey {
    const char* name;
    const char* fallback;
    // The most characters a value may have; reads pass longest + 1 as the size.
    int longest;
};

// In the order they are written.
constexpr std::array<AutoDetectKey, 11> kKeys = {{
    {"cdContrastObject", "25", 3},
    {"cdBrightnessObject", "100", 3},
    {"cdStepObject", "3", 2},
    {"cdSizeObject", "15", 2},
    {"cdSizeObject_Min", "4", 2},
    {"cdColorMinObject", "16777215", 9},
    {"cdColorMaxObject", "0", 9},
    {"cdGreyScale", "False", 5},
    {"cdWB", "False", 5},
    {"cdWB16", "False", 5},
    {"cdWB256", "False", 5},
}};

// The order they are read in (indexes into kKeys).
constexpr std::array<int, 11> kReadOrder = {5, 6, 0, 1, 7, 8, 9, 10, 2, 3, 4};

} // namespace

bool WriteAutoDetectSetup(const std::string& path, const SettingsStore& store, std::string* error, double workingScale)
{
    IniDocument doc = IniDocument::parse(ReadWholeFile(path));
    for (const AutoDetectKey& k : kKeys)
        doc.setValue(kAutoDetectSection, k.name, store.dia(k.name));
    // A scale of 0 or below means the caller knows none, and the file keeps whatever
    // cdWorkingScale it had.
    if (workingScale > 0) {
        char text[32];
        // to_chars without a format gives the shortest text that reads back as the same double,
        // which fits in 32 characters.
        const auto end = std::to_chars(text, text + sizeof text, workingScale).ptr;
        doc.setValue(kAutoDetectSection, kWorkingScaleKey, std::string(text, end));
    }
    return writeFileAtomic(path, doc.text(), error);
}

namespace {

double workingScaleOfText(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    // A parse error, trailing characters, NaN (which fails both comparisons) or a value outside
    // 1/16..16 all give 0, meaning no scale; empty text fails to parse.
    if (parsed.ec != std::errc() || parsed.ptr != end || !(value >= 1.0 / 16 && value <= 16))
        return 0;
    return value;
}

} // namespace

double ReadWorkingScale(const std::string& path)
{
    return workingScaleOfText(
        TextBeforeControlChar(GetPrivateProfileString(kAutoDetectSection, kWorkingScaleKey, "", 32, path)));
}

double ReadWorkingScale(const IniDocument& document)
{
    return workingScaleOfText(
        TextBeforeControlChar(GetProfileString(document, kAutoDetectSection, kWorkingScaleKey, "", 32)));
}

void ReadAutoDetectSetup(const IniDocument& document, SettingsStore& store)
{
    // Keys are read colours first, then contrast, brightness, the four flags, and last the step
    // and the two sizes, not in the order they are written.
    for (int index : kReadOrder) {
        const AutoDetectKey& k = kKeys[static_cast<size_t>(index)];
        std::string value =
            TextBeforeControlChar(GetProfileString(document, kAutoDetectSection, k.name, "", k.longest + 1));
        // A missing key, an empty value or one starting with a control character all take the
        // default, e.g. cdStepObject becomes 3.
        if (value.empty())
            value = k.fallback;
        store.setDia(k.name, value);
    }
}

void ReadAutoDetectSetup(const std::string& path, SettingsStore& store)
{
    // As the document overload, but each key is read from the file at path.
    for (int index : kReadOrder) {
        const AutoDetectKey& k = kKeys[static_cast<size_t>(index)];
        std::string value =
            TextBeforeControlChar(GetPrivateProfileString(kAutoDetectSection, k.name, "", k.longest + 1, path));
        if (value.empty())
            value = k.fallback;
        store.setDia(k.name, value);
    }
}

} // namespace tintara
