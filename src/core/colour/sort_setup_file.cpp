/*
 * Reads and writes sort setup files: INI text with TARGET, BORDER and COLOR sections whose
 * per-type keys carry the method tag. Writing parses the existing file, overwrites the setup's
 * keys and replaces the file through writeFileAtomic, so keys it does not touch survive. Reading
 * finds the method as the highest "indN" that occurs anywhere in the text, then reads every key
 * from one parse. It normalises numbers and colours, and collects messages for the type names and
 * mark colours it rejects. ApplySortSetup then pushes a read setup into the reader lists, the
 * settings store and the type looks.
 */
#include "core/colour/sort_setup_file.h"

#include "core/base/kept_file.h"

#include "core/colour/reader_lookup.h"
#include "core/colour/sort_methods.h"
#include "core/base/atomic_file.h"
#include "core/base/ini_profile.h"
#include "core/program/shared_procedures.h"


namespace tintara {

namespace {

std::string trim(const std::string& s)
{
    // Only blanks and tabs are trimmed, and an all-blank text becomes "".
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// key("RGB_MIN_", 2, "ind8") gives "RGB_MIN_2_ind8".
std::string key(const char* name, int i, const std::string& tag) { return name + std::to_string(i) + "_" + tag; }

// A colour value as stored: a whole number 0..16777215; anything else leaves the reader empty.
ColorValue colourOfText(const std::string& text)
{
    const std::string t = trim(text);
    // At most eight digits are allowed, so stol cannot overflow. A larger value also reads as
    // kUnsetColor.
    if (t.empty() || t.size() > 8 || t.find_first_not_of("0123456789") != std::string::npos)
        return kUnsetColor;
    const long v = std::stol(t);
    return v <= kUnsetColor ? static_cast<ColorValue>(v) : kUnsetColor;
}

// The text with control characters shown as "?", for messages.
std::string printable(std::string s)
{
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return s;
}

} // namespace

std::string TypeNameKey(int i) { return "cdTypeName_" + std::to_string(i); }
std::string TypeColourKey(int i) { return "cdTypeColor_" + std::to_string(i); }

bool WriteSortSetupFile(const std::string& path, const SortSetup& setup, std::string* error)
{
    // The current file is parsed so that sections and keys this setup does not set are kept.
    IniDocument doc = IniDocument::parse(ReadWholeFile(path));
    const std::string tag = methodTag(setup.method);
    doc.setValue("TARGET", "ZOOM_PIC", setup.zoomText);
    doc.setValue("TARGET", "DIAMETR_PIC", trim(setup.diameterText));
    doc.setValue("BORDER", "cdTextBordSetting_" + tag, setup.borderText);
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        doc.setValue("COLOR", key("RGB_MIN_", i, tag), intText(setup.left[k]));
        doc.setValue("COLOR", key("RGB_MAX_", i, tag), intText(setup.right[k]));
        doc.setValue("COLOR", key("RGB_HMIN_", i, tag), setup.leftValue[k]);
        doc.setValue("COLOR", key("RGB_HMAX_", i, tag), setup.rightValue[k]);
        // Only method 2 writes type halves. Other methods leave any existing RGB_TypTab keys as
        // they are.
        if (setup.method == 2)
            doc.setValue("COLOR", key("RGB_TypTab_", i, tag), intText(setup.typTab[k]));
        // Score keys carry no tag, so a file holds a single score setting whatever its method.
        doc.setValue("COLOR", "cdHistoscoreTPlus_" + std::to_string(i), setup.signs[k]);
        doc.setValue("COLOR", "cdHistoscoreTNom_" + std::to_string(i), setup.weights[k]);
    }
    // A type's own name and colour are written only where set, or emptied where the file had one,
    // so that a file of a setup without them stays as it always was.
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        const std::string name = TrimTypeName(setup.looks.names[k]);
        // A name that fails TypeNameProblem is written as empty, which clears any name the file
        // had.
        if (!name.empty() || doc.value("COLOR", TypeNameKey(i)))
            doc.setValue("COLOR", TypeNameKey(i), TypeNameProblem(name).empty() ? name : "");
        const std::optional<ColorValue> colour = setup.looks.colours[k];
        if (colour || doc.value("COLOR", TypeColourKey(i)))
            doc.setValue("COLOR", TypeColourKey(i), colour ? TypeColourText(*colour) : "");
    }
    return writeFileAtomic(path, doc.text(), error);
}

int SortSetupMethodOfText(const std::string& text)
{
    // Scanning downward matters because "ind1" is a substring of "ind12". A text containing
    // "ind12" returns 12 rather than 1. A text with no tag at all returns 0.
    for (int n = 20; n >= 0; --n)
        if (text.find("ind" + std::to_string(n)) != std::string::npos)
            return n;
    return 0;
}

bool SortSetupSavedUnsorted(const std::string& path) { return SortSetupTextSavedUnsorted(ReadWholeFile(path)); }

bool SortSetupTextSavedUnsorted(const std::string& text)
{
    // Separates a file that really names ind0 from one that names nothing, since
    // SortSetupMethodOfText returns 0 for both.
    return SortSetupMethodOfText(text) == 0 && text.find(methodTag(0)) != std::string::npos;
}

std::optional<SortSetup> ReadSortSetupFile(const std::string& path)
{
    // A file that cannot be read must say so, not pass for one that names no method.
    const std::optional<std::string> text = ReadKeptFile(path);
    if (!text)
        return std::nullopt;
    return SortSetupOfText(*text);
}

SortSetup SortSetupOfText(const std::string& text)
{
    SortSetup setup;
    setup.method = SortSetupMethodOfText(text);
    const std::string tag = methodTag(setup.method);
    // Every key from the text read above: the file is read and parsed once.
    const IniDocument document = IniDocument::parse(text);
    const auto read = [&](const char* section, const std::string& name, const std::string& fallback, int size) {
        return GetProfileString(document, section, name, fallback, size);
    };
    setup.zoomText = read("TARGET", "ZOOM_PIC", "", 255);
    setup.diameterText = read("TARGET", "DIAMETR_PIC", "", 255);
    setup.borderText = read("BORDER", "cdTextBordSetting_" + tag, "0.0", 5);
    // A blank border reads as "0.0", the same as a missing key.
    if (trim(setup.borderText).empty())
        setup.borderText = "0.0";
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        setup.left[k] = colourOfText(read("COLOR", key("RGB_MIN_", i, tag), "", 25));
        setup.right[k] = colourOfText(read("COLOR", key("RGB_MAX_", i, tag), "", 25));
        // The reader values go through parseReal and formatReal, so the text matches what the
        // reader lists would format.
        setup.leftValue[k] = formatReal(parseReal(read("COLOR", key("RGB_HMIN_", i, tag), "", 255)));
        setup.rightValue[k] = formatReal(parseReal(read("COLOR", key("RGB_HMAX_", i, tag), "", 255)));
        if (setup.method == 2)
            setup.typTab[k] = leadingInteger(read("COLOR", key("RGB_TypTab_", i, tag), "", 255)) == 2 ? 2 : 1;
        const std::string sign = read("COLOR", "cdHistoscoreTPlus_" + std::to_string(i), "", 25);
        setup.signs[k] = sign.empty() ? "-" : sign;
        const std::string weight = read("COLOR", "cdHistoscoreTNom_" + std::to_string(i), "", 5);
        setup.weights[k] = weight.empty() ? "0" : weight;

        const std::string name = read("COLOR", TypeNameKey(i), "", 4096);
        // A rejected name leaves its entry in looks.names unset and adds a message with the key
        // and the 1-based type number.
        if (const std::string why = TypeNameProblem(name); !why.empty())
            setup.problems.push_back("The type name " + TypeNameKey(i) + " (type " + std::to_string(i + 1) +
                                     ") was not used: " + why + ".");
        else
            setup.looks.names[k] = TrimTypeName(name);
        const std::string colour = trim(read("COLOR", TypeColourKey(i), "", 256));
        if (!colour.empty()) {
            // An unparsable colour leaves an empty optional. The message shows at most 40
            // characters, with control characters shown as "?".
            setup.looks.colours[k] = ParseTypeColour(colour);
            if (!setup.looks.colours[k])
                setup.problems.push_back("The mark colour " + TypeColourKey(i) + " (type " + std::to_string(i + 1) +
                                         ") was not used: \"" + printable(colour.substr(0, 40)) +
                                         "\" is not R,G,B with each part 0 to 255, nor #RRGGBB.");
        }
    }
    return setup;
}

// This is the same layout as ScoreLabelText: six signs, then six weights, each followed by "~".
std::string ScoreSettingText(const SortSetup& setup)
{
    std::string text;
    for (const std::string& sign : setup.signs)
        text += sign + "~";
    for (const std::string& weight : setup.weights)
        text += weight + "~";
    return text;
}

void ApplySortSetup(const SortSetup& setup, LeftReaders& min, RightReaders& max, SettingsStore& store)
{
    const std::string tag = methodTag(setup.method);
    store.setDia(balanceBorderKey(setup.method), setup.borderText);
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Reader types are 1-based while file keys are 0-based. A tag that is not in the lists is
        // skipped without notice, because the results are ignored.
        SetLeftReaderValue(min, tag, i + 1, parseReal(setup.leftValue[k]));
        SetRightReaderValue(max, tag, i + 1, parseReal(setup.rightValue[k]));
        if (setup.method == 2)
            SetTypeHalf(min, max, tag, i + 1, setup.typTab[k]);
        store.setDia("cdHistoscoreTPlus_" + std::to_string(i), setup.signs[k]);
        store.setDia("cdHistoscoreTNom_" + std::to_string(i), setup.weights[k]);
    }
    SetTypeLooks(setup.looks);
}

std::optional<int> SortSetupDiameter(const SortSetup& setup)
{
    // Only 1 to 30 is accepted, so "0" or an empty text gives no diameter.
    const long long diameter = leadingInteger(setup.diameterText);
    if (diameter < 1 || diameter > 30)
        return std::nullopt;
    return static_cast<int>(diameter);
}

} // namespace tintara
