/*
 * Reads and writes a stain setup as the keys of one INI section. Writing checks the setup and then
 * emits every key as one list of writes. Reading starts from a default StainSetup and fills it in
 * a fixed order: the stains, the scored stain, a matrix check, the white, the compartment, the
 * tiers and thresholds, the nucleus unit and sizes, then the membrane. It stops at the first bad
 * key with a message naming it. Missing or blank keys keep their defaults, and the caller's setup
 * is assigned only once everything has passed.
 */
#include "core/stain/stain_setup_file.h"

#include "core/base/kept_file.h"
#include "core/base/numbers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace tintara {

namespace {

// Suffixes that follow "StainN" for the three components, in the same order as a StainVector.
const char* const kChannelKeys[3] = {"Red", "Green", "Blue"};

std::string trimmed(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A whole value as a number, a decimal comma read as a point; nothing else may follow.
bool numberOf(const std::string& text, double& value)
{
    // Example: " 0,25 " becomes "0.25" and reads as 0.25. The comma is always replaced, so
    // "1,234.5" becomes "1.234.5" and is refused.
    std::string t = trimmed(text);
    std::replace(t.begin(), t.end(), ',', '.');
    if (t.empty())
        return false;
    const char* first = t.data();
    // A leading "+" is skipped here, since from_chars does not accept one.
    if (*first == '+')
        ++first;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, t.data() + t.size(), v);
    // Trailing text such as "0.2x" is refused, and so are infinities and NaN, which from_chars can
    // parse.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Reads the value of a key that is present and not empty.
class SectionReader {
public:
    SectionReader(const IniDocument& document, std::string& error) : document_(document), error_(error) {}

    // A blank value counts as missing. The empty strings that StainSetupWrites puts in unused
    // slots therefore read back as absent.
    std::optional<std::string> text(const std::string& key) const
    {
        std::optional<std::string> v = document_.value(kStainsSection, key);
        if (v && trimmed(*v).empty())
            return std::nullopt;
        return v ? std::optional<std::string>(trimmed(*v)) : std::nullopt;
    }

    // Leaves value as it is when the key is missing; false when it holds no number.
    bool number(const std::string& key, double& value) const
    {
        const std::optional<std::string> v = text(key);
        if (!v)
            return true;
        if (numberOf(*v, value))
            return true;
        // The message goes into the error string passed at construction, which is the caller's
        // own.
        error_ = "The key " + key + " of [" + kStainsSection + "] holds \"" + *v + "\", which is not a number.";
        return false;
    }

    // Always returns false, so callers can return its result directly.
    bool fail(const std::string& key, const std::string& value, const std::string& expected) const
    {
        error_ = "The key " + key + " of [" + kStainsSection + "] holds \"" + value + "\"; expected " + expected + ".";
        return false;
    }

private:
    const IniDocument& document_;
    std::string& error_;
};

// The shortest text that reads back as the same number, with a point.
std::string numberText(double v)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    // to_chars with no precision gives the shortest text that reads back as the same double;
    // formatReal is used only if to_chars fails.
    return ec == std::errc() ? std::string(buffer, end) : formatReal(v);
}

} // namespace

std::vector<ProfileWrite> StainSetupWrites(const StainSetup& setup)
{
    std::vector<ProfileWrite> writes;
    auto put = [&](const std::string& key, const std::string& value) { writes.push_back({kStainsSection, key, value}); };
    put("StainSet", setup.set.name);
    // All three stain slots are always written. For a set of two, the third slot's name and
    // components are empty, so reading stops after two stains.
    for (size_t i = 0; i < 3; ++i) {
        const std::string key = "Stain" + std::to_string(i + 1);
        const bool present = i < setup.set.stains.size();
        put(key, present ? setup.set.stains[i].name : "");
        for (size_t c = 0; c < 3; ++c)
            put(key + kChannelKeys[c], present ? numberText(setup.set.stains[i].vector[c]) : "");
    }
    // Written counting from 1; ReadStainSetup subtracts 1 again.
    put("ScoredStain", intText(setup.set.scored + 1));
    put("White", setup.estimateWhite ? "auto" : "fixed");
    put("WhiteRed", numberText(setup.white.red));
    put("WhiteGreen", numberText(setup.white.green));
    put("WhiteBlue", numberText(setup.white.blue));
    put("Compartment", CompartmentName(setup.compartment));
    // Example: a single threshold writes Tiers=1 and Threshold1, with Threshold2 and Threshold3
    // written empty.
    put("Tiers", intText(static_cast<long long>(setup.thresholds.values.size())));
    for (size_t i = 0; i < 3; ++i)
        put("Threshold" + std::to_string(i + 1),
            i < setup.thresholds.values.size() ? numberText(setup.thresholds.values[i]) : "");
    const NucleusSettings& n = setup.nuclei;
    put("NucleusUnit", NucleusUnitName(n.unit));
    put("BackgroundRadius", numberText(n.backgroundRadius));
    put("Smoothing", numberText(n.smoothing));
    // An unset nucleus threshold is written as "otsu", which the reader maps back to an empty
    // optional.
    put("NucleusThreshold", n.threshold ? numberText(*n.threshold) : "otsu");
    put("MarkerDistance", numberText(n.markerDistance));
    put("MinArea", numberText(n.minArea));
    put("MaxArea", numberText(n.maxArea));
    put("MinHematoxylin", numberText(n.minHematoxylin));
    put("CellGrowth", numberText(n.cellGrowth));
    // Files of the other compartments stay as they were unless the membrane was set up.
    const MembraneSettings& m = setup.membrane;
    // When these keys are skipped, a later read keeps MembraneSettings at its defaults, which is
    // exactly what was skipped.
    if (setup.compartment == StainCompartment::Membrane || !(m == MembraneSettings{})) {
        put("MembraneBand", numberText(m.bandWidth));
        put("MembranePositive", numberText(m.positiveOd));
        put("MembranePartial", numberText(m.partialShare));
        put("MembraneComplete", numberText(m.completeShare));
        put("MembraneIntense", numberText(m.intenseOd));
    }
    return writes;
}

bool WriteStainSetup(const StainSetup& setup, const std::string& path, std::string& error)
{
    // The setup is checked before anything is written, so a refused setup leaves the file as it
    // was.
    if (!CheckStainSetup(setup, error))
        return false;
    if (!WritePrivateProfileStrings(StainSetupWrites(setup), path)) {
        error = "The setup file " + path + " could not be written.";
        return false;
    }
    return true;
}

bool HasStainSection(const IniDocument& document) { return document.hasSection(kStainsSection); }

bool ReadStainSetup(const IniDocument& document, StainSetup& setup, std::string& error)
{
    if (!HasStainSection(document)) {
        error = std::string("The setup file has no [") + kStainsSection + "] section.";
        return false;
    }
    const SectionReader r(document, error);
    StainSetup s;

    // The stains: the named preset's, unless the file gives its own.
    const std::string setName = r.text("StainSet").value_or(DefaultStainSet().name);
    // The preset name is matched ignoring case. When Stain1 is also given, the preset's stains are
    // replaced below, but its scored index stays unless ScoredStain is given.
    if (const std::optional<StainSet> preset = FindStainPreset(setName))
        s.set = *preset;
    else if (!r.text("Stain1"))
        // A name that is no preset names the file's own stains; without them it is a mistyped
        // preset, and measuring with the default set under that name would hide it.
        return r.fail("StainSet", setName,
                      "a preset (H-DAB, H-E or H-E-DAB), or a name for the stains the keys Stain1 to Stain3 give");
    // The file's own spelling of the name is kept, even when it matched a preset in another case.
    s.set.name = setName;
    if (r.text("Stain1")) {
        s.set.stains.clear();
        for (int i = 1; i <= 3; ++i) {
            const std::string key = "Stain" + std::to_string(i);
            const std::optional<std::string> name = r.text(key);
            if (!name) {
                // Stain1 and Stain2 must both be named. A missing Stain3 ends the list, and any
                // Stain3 components are then ignored.
                if (i <= 2)
                    return r.fail(key, "", "the name of a stain");
                break;
            }
            Stain stain;
            stain.name = *name;
            for (size_t c = 0; c < 3; ++c) {
                const std::string channelKey = key + kChannelKeys[c];
                // Each component must be present, because r.number alone would leave a missing one
                // at 0 without a word.
                if (!r.text(channelKey))
                    return r.fail(channelKey, "", "a component of the stain's vector");
                if (!r.number(channelKey, stain.vector[c]))
                    return false;
            }
            s.set.stains.push_back(stain);
        }
    }
    if (const std::optional<std::string> scored = r.text("ScoredStain")) {
        double v = 0;
        // Example with two stains: "2" gives scored = 1, while "2.5", "0" and "3" are refused.
        if (!numberOf(*scored, v) || v != std::floor(v) || v < 1 || v > static_cast<double>(s.set.stains.size()))
            return r.fail("ScoredStain", *scored, "the number of one of the set's stains");
        s.set.scored = static_cast<int>(v) - 1;
    } else if (s.set.scored >= static_cast<int>(s.set.stains.size())) {
        s.set.scored = 1;
    }
    StainMatrix matrix;
    // The matrix is built only to check the set and is then dropped.
    if (!MakeStainMatrix(s.set, matrix, error))
        return false;

    if (const std::optional<std::string> white = r.text("White")) {
        // Compared in lower case, so "AUTO" and "Fixed" are both accepted.
        if (lower(*white) == "auto")
            s.estimateWhite = true;
        else if (lower(*white) != "fixed")
            return r.fail("White", *white, "auto or fixed");
    }
    if (!r.number("WhiteRed", s.white.red) || !r.number("WhiteGreen", s.white.green) ||
        !r.number("WhiteBlue", s.white.blue))
        return false;
    // The fixed white is kept for when the white is no longer estimated, so it must be usable too.
    if (!CheckWhite(s.white, error))
        return false;

    if (const std::optional<std::string> compartment = r.text("Compartment")) {
        const std::optional<StainCompartment> c = CompartmentOfName(lower(*compartment));
        if (!c)
            return r.fail("Compartment", *compartment, "nucleus, nucleus_max, cell, cytoplasm or membrane");
        s.compartment = *c;
    }
    if (const std::optional<std::string> tiers = r.text("Tiers")) {
        // Only "1" or "3" after trimming is accepted, so "3.0" is refused. resize(1) keeps the
        // first default threshold unless Threshold1 overrides it.
        if (*tiers == "1")
            s.thresholds.values.resize(1);
        else if (*tiers != "3")
            return r.fail("Tiers", *tiers, "3, or 1 for a single threshold");
    }
    // Only as many ThresholdN keys are read as there are tiers; with one tier, Threshold2 and
    // Threshold3 are ignored.
    for (size_t i = 0; i < s.thresholds.values.size(); ++i)
        if (!r.number("Threshold" + std::to_string(i + 1), s.thresholds.values[i]))
            return false;
    if (!CheckThresholds(s.thresholds, error))
        return false;

    // The unit first, as the defaults of the sizes depend on it. A file without the key that gives
    // sizes of its own was written when sizes were pixels unless said otherwise: it keeps meaning
    // pixels. Without sizes, the defaults in micrometres follow each picture's pixel size.
    static const char* const kSizeKeys[] = {"BackgroundRadius", "Smoothing", "MarkerDistance", "MinArea",
                                            "MaxArea",          "CellGrowth"};
    NucleusUnit unit = NucleusUnit::Auto;
    if (const std::optional<std::string> unitText = r.text("NucleusUnit")) {
        // "um" is accepted in any case; the other spelling must match exactly as written.
        if (lower(*unitText) == "um" || *unitText == "\xC2\xB5m")
            unit = NucleusUnit::Microns;
        else if (lower(*unitText) == "px")
            unit = NucleusUnit::Pixels;
        else if (lower(*unitText) != "auto")
            return r.fail("NucleusUnit", *unitText, "auto, px or um");
    } else if (std::any_of(std::begin(kSizeKeys), std::end(kSizeKeys), [&](const char* key) { return r.text(key); })) {
        unit = NucleusUnit::Pixels;
    }
    // The defaults for the chosen unit are taken before the file's sizes are read, so any size the
    // file omits keeps its unit's default.
    s.nuclei = DefaultNucleusSettings(unit);
    NucleusSettings& n = s.nuclei;
    if (const std::optional<std::string> threshold = r.text("NucleusThreshold")) {
        double v = 0;
        if (lower(*threshold) == "otsu")
            n.threshold.reset();
        else if (numberOf(*threshold, v))
            n.threshold = v;
        else
            return r.fail("NucleusThreshold", *threshold, "otsu or an optical density");
    }
    if (!r.number("BackgroundRadius", n.backgroundRadius) || !r.number("Smoothing", n.smoothing) ||
        !r.number("MarkerDistance", n.markerDistance) || !r.number("MinArea", n.minArea) ||
        !r.number("MaxArea", n.maxArea) || !r.number("MinHematoxylin", n.minHematoxylin) ||
        !r.number("CellGrowth", n.cellGrowth))
        return false;
    NucleusSettings pixels;
    // Only settings in pixels are passed through InPixels here, and its converted result is not
    // kept.
    if (n.unit == NucleusUnit::Pixels && !InPixels(n, 0, pixels, error))
        return false;
    MembraneSettings& m = s.membrane;
    if (!r.number("MembraneBand", m.bandWidth) || !r.number("MembranePositive", m.positiveOd) ||
        !r.number("MembranePartial", m.partialShare) || !r.number("MembraneComplete", m.completeShare) ||
        !r.number("MembraneIntense", m.intenseOd) || !CheckMembraneSettings(m, error))
        return false;
    setup = s;
    return true;
}

bool ReadStainSetupFile(const std::string& path, StainSetup& setup, std::string& error)
{
    // An unreadable file is reported by its path, before any parsing.
    const std::optional<std::string> bytes = ReadKeptFile(path);
    if (!bytes) {
        error = "The setup file " + path + " cannot be read.";
        return false;
    }
    return ReadStainSetup(IniDocument::parse(*bytes), setup, error);
}

} // namespace tintara
