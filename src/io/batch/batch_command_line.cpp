/*
 * Turns the words of a tintara-batch command line into BatchOptions, or into a usage message when
 * they are wrong. The first word picks the mode: "merge" goes to parseMerge with its own three
 * options, "names" allows only a few options, and anything else takes the full set. Options that
 * take a value and flags are each described once, in the static tables valueOptions and flags.
 * Those tables register the options with Qt's QCommandLineParser, map short names back to long
 * ones, check and store each value through its apply function, and list the names in
 * BatchOptionNames. Words cross Qt as Latin-1 so that their bytes come back unchanged.
 */
#include "io/batch/batch_command_line.h"

#include "core/stain/stain_scores.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace tintara {

namespace {

// Accepts an optional sign followed only by digits, and leaves value untouched on failure. The
// whole text may hold at most 9 characters, sign included, so std::atoi cannot overflow an int.
// For example "999999999" gives 999999999, while "+123456789" is refused. Leading zeros are
// allowed: "007" gives 7.
bool parseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    size_t i = 0;
    if (text[0] == '-' || text[0] == '+')
        i = 1;
    if (i == text.size())
        return false;
    for (size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k])))
            return false;
    if (text.size() > 9)
        return false;
    value = std::atoi(text.c_str());
    return true;
}

// Needs exactly three comma-separated whole numbers from 0 to 255. On failure, the channels parsed
// before the bad part are already written.
bool parseRgb(const std::string& text, int& r, int& g, int& b)
{
    int* parts[3] = {&r, &g, &b};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',', start);
        // The first two parts must end at a comma and the third must not. "1,2" fails on its
        // second part, which finds no comma, and "1,2,3,4" fails on its third part, which finds
        // one.
        if ((i < 2) != (comma != std::string::npos))
            return false;
        // The third part runs to the end of the text.
        const std::string part = text.substr(start, i < 2 ? comma - start : std::string::npos);
        if (!parseInt(part, *parts[i]) || *parts[i] < 0 || *parts[i] > 255)
            return false;
        // After the third part comma is npos and this wraps to 0, but the loop ends there, so the
        // value is never used.
        start = comma + 1;
    }
    return true;
}

// "W" or "WxH", each from 64 to 20000 pixels.
bool parseField(const std::string& text, int& width, int& height)
{
    // With no 'x' or 'X', substr(0, npos) takes the whole text and the field is square: "2000"
    // gives 2000 by 2000, and "300x200" gives 300 by 200. A second 'x', as in "3x4x5", leaves
    // "4x5" for the height, which parseInt refuses.
    const size_t x = text.find_first_of("xX");
    if (!parseInt(text.substr(0, x), width))
        return false;
    height = width;
    if (x != std::string::npos && !parseInt(text.substr(x + 1), height))
        return false;
    // The range is checked only after both sides have parsed, so a bad width and a bad height give
    // the same refusal.
    return width >= 64 && width <= 20000 && height >= 64 && height <= 20000;
}

// A share from 0 to 1 written with a decimal point, whatever the locale.
bool parseShare(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    // std::from_chars ignores the locale, and the fixed format admits no exponent and no leading
    // '+'.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // ptr == end refuses trailing text, as in "0.5x".
    return !text.empty() && ec == std::errc() && ptr == end && value >= 0 && value <= 1;
}

// Microns per pixel: a number above 0 written with a decimal point, whatever the locale.
bool parseMicrons(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // Same parse as parseShare, but 0 itself is refused and the bound is 100000.
    return !text.empty() && ec == std::errc() && ptr == end && value > 0 && value <= 100000;
}

// Optical densities "t1,t2,t3" or "t", written with decimal points, whatever the locale.
bool parseThresholds(const std::string& text, std::vector<double>& values)
{
    // Cleared first, so a repeated --thresholds never appends to the values of an earlier one.
    values.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double v = 0;
        const char* end = part.data() + part.size();
        const auto [ptr, ec] = std::from_chars(part.data(), end, v, std::chars_format::fixed);
        // An empty part refuses doubled commas and a trailing comma, such as "0.2,,0.4" or "0.2,".
        if (part.empty() || ec != std::errc() || ptr != end)
            return false;
        values.push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::string error;
    // The count and order of the values are judged by CheckThresholds. Its error text is dropped,
    // because the caller gives its own message.
    return CheckThresholds(StainThresholds{values}, error);
}

// A parse result that carries no options, only the message to show.
BatchParse usage(const std::string& message) { return BatchParse{std::nullopt, message}; }

// Seconds from 0 up, written with a decimal point, whatever the locale.
bool parseSeconds(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // Same parse as parseShare, bounded from 0 to 1e7 seconds.
    return !text.empty() && ec == std::errc() && ptr == end && value >= 0 && value <= 1e7;
}

// Shared by the lock-timeout entry of valueOptions and by parseMerge, so both modes refuse a bad
// timeout with the same words.
constexpr const char* kLockTimeoutUsage = "--lock-timeout needs the seconds to wait at most, such as 30 or 2.5";

} // namespace

namespace {

// An option that takes a value: its long name, its short one ('\0' for none), the name of its
// value in the help, and what it does with a value: an error text, empty when the value is good.
// A missing value is given as "", which every option refuses with its own message.
struct ValueOption {
    const char* name;
    char shortName;
    const char* valueName;
    // Filled by captureless lambdas, which convert to this plain function pointer. An apply may
    // write into o before it returns an error.
    std::string (*apply)(const std::string& value, BatchOptions& o);
};

// Options that take no value.
struct Flag {
    const char* name;
    char shortName;
    void (*apply)(BatchOptions& o);
};

// Built once, on first use, as a function-local static. Lookups by short name take the first
// match, and BatchOptionNames lists the options in this order.
const std::vector<ValueOption>& valueOptions()
{
    static const std::vector<ValueOption> options = {
        {"method-setup", '\0', "FILE",
         [](const std::string& v, BatchOptions& o) -> std::string {
             o.methodSetup = v;
             return v.empty() ? "--method-setup needs a file" : "";
         }},
        {"detect-setup", '\0', "FILE",
         [](const std::string& v, BatchOptions& o) -> std::string {
             o.detectSetup = v;
             return v.empty() ? "--detect-setup needs a file" : "";
         }},
        {"targets", '\0', "SOURCE",
         [](const std::string& t, BatchOptions& o) -> std::string {
             // The tests run in order: the keywords come first, a text ending in '/' names a
             // folder, then comes random, and any other non-empty text is a CSV file.
             if (t == "detect") {
                 o.targets = TargetSource::Detect;
             } else if (t == "nuclei") {
                 o.targets = TargetSource::Nuclei;
             } else if (t.size() > 1 && t.back() == '/') {
                 o.targets = TargetSource::CsvFolder;
                 o.targetsCsv = t;
             } else if (t == "random" || t.rfind("random:", 0) == 0) {
                 o.targets = TargetSource::Random;
                 // "random" (size 6) keeps the default count. "random:" (size 7) leaves an empty
                 // number, which parseInt refuses. "random:30" sets randomCount to 30.
                 if (t.size() > 6 && (!parseInt(t.substr(7), o.randomCount) || o.randomCount < 1))
                     return "--targets random:N needs a whole number N of at least 1";
             } else if (!t.empty()) {
                 o.targets = TargetSource::CsvFile;
                 o.targetsCsv = t;
             } else {
                 return "--targets needs detect, nuclei, random[:N] or a CSV file";
             }
             return {};
         }},
        {"diameter", '\0', "D",
         [](const std::string& d, BatchOptions& o) -> std::string {
             // Marked as given before the value is checked. A bad value ends parsing with an error
             // anyway.
             o.diameterGiven = true;
             return parseInt(d, o.diameter) && o.diameter >= 0 && o.diameter <= 30
                        ? ""
                        : "--diameter needs a whole number from 0 to 30";
         }},
        {"wb", '\0', "R,G,B",
         [](const std::string& rgb, BatchOptions& o) -> std::string {
             o.whiteBalance = true;
             return parseRgb(rgb, o.wbRed, o.wbGreen, o.wbBlue) ? "" : "--wb needs R,G,B with each value from 0 to 255";
         }},
        {"stains", '\0', "SET",
         [](const std::string& v, BatchOptions& o) -> std::string {
             o.stains = v;
             return v.empty() ? "--stains needs H-DAB, H-E, H-E-DAB, estimate, or a setup file with a [STAINS] section"
                              : "";
         }},
        {"white", '\0', "auto|R,G,B",
         [](const std::string& w, BatchOptions& o) -> std::string {
             // "auto" skips the RGB parse entirely. Unlike --wb, each channel here must be at
             // least 1.
             o.stainWhiteGiven = true;
             o.stainWhiteAuto = w == "auto";
             if (!o.stainWhiteAuto &&
                 (!parseRgb(w, o.stainWhiteRed, o.stainWhiteGreen, o.stainWhiteBlue) || o.stainWhiteRed < 1 ||
                  o.stainWhiteGreen < 1 || o.stainWhiteBlue < 1))
                 return "--white needs auto or R,G,B with each value from 1 to 255";
             return {};
         }},
        {"compartment", '\0', "C",
         [](const std::string& v, BatchOptions& o) -> std::string {
             o.compartment = v;
             // Only whether CompartmentOfName accepts the name matters here. The text is stored
             // either way.
             return CompartmentOfName(v) ? "" : "--compartment needs nucleus, nucleus_max, cell, cytoplasm or membrane";
         }},
        {"thresholds", '\0', "T1,T2,T3",
         [](const std::string& t, BatchOptions& o) -> std::string {
             return parseThresholds(t, o.thresholds)
                        ? ""
                        : "--thresholds needs three rising optical densities t1,t2,t3 (such as 0.2,0.4,0.6), "
                          "or one, written with a decimal point";
         }},
        {"out", 'o', "DIR",
         [](const std::string& v, BatchOptions& o) -> std::string {
             o.outDir = v;
             // Results go to files beside each other, never to the standard output: "-" would
             // quietly become a folder of that name.
             if (v == "-")
                 return "--out needs a folder; - is no standard output here (give ./- for a folder of that name)";
             return v.empty() ? "--out needs a folder" : "";
         }},
        {"summary", '\0', "FILE",
         [](const std::string& v, BatchOptions& o) -> std::string {
             o.summaryPath = v;
             return v.empty() ? "--summary needs a file" : "";
         }},
        {"lock-timeout", '\0', "S",
         [](const std::string& v, BatchOptions& o) -> std::string {
             return parseSeconds(v, o.lockTimeout) ? "" : kLockTimeoutUsage;
         }},
        {"from", '\0', "LIST",
         [](const std::string& v, BatchOptions& o) -> std::string {
             o.fromList = v;
             return v.empty() ? "--from needs a file naming the pictures, or - for standard input" : "";
         }},
        {"annotate", '\0', "FORMAT",
         [](const std::string& v, BatchOptions& o) -> std::string {
             o.annotate = v;
             // Only these exact lowercase names pass; "PNG" is refused.
             return v == "bmp" || v == "jpg" || v == "gif" || v == "png" || v == "tif"
                        ? ""
                        : "--annotate needs bmp, jpg, gif, png or tif";
         }},
        {"field", '\0', "W[xH]",
         [](const std::string& f, BatchOptions& o) -> std::string {
             return parseField(f, o.fieldWidth, o.fieldHeight) ? ""
                                                               : "--field needs W or WxH, each from 64 to 20000 pixels";
         }},
        {"level", '\0', "L",
         [](const std::string& l, BatchOptions& o) -> std::string {
             o.levelGiven = true;
             return parseInt(l, o.level) && o.level >= 0 ? "" : "--level needs a whole number of at least 0";
         }},
        {"mpp", '\0', "M",
         [](const std::string& m, BatchOptions& o) -> std::string {
             return parseMicrons(m, o.mpp) ? "" : "--mpp needs the microns per pixel, a number above 0 such as 0.5";
         }},
        {"pixel-size", '\0', "UM",
         [](const std::string& m, BatchOptions& o) -> std::string {
             return parseMicrons(m, o.pixelSize)
                        ? ""
                        : "--pixel-size needs the micrometres per pixel, a number above 0 such as 0.25";
         }},
        {"export", '\0', "FORMAT",
         [](const std::string& v, BatchOptions& o) -> std::string {
             // Given more than once or as a list: geojson,napari.
             size_t start = 0;
             // Each comma-separated part must be geojson or napari, so an empty part, as in
             // "geojson,", is refused. o.exports is never cleared, so repeated --export options
             // accumulate, and a format already listed is not added twice.
             while (true) {
                 const size_t comma = v.find(',', start);
                 const std::string format = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                 if (format != "geojson" && format != "napari")
                     return "--export needs geojson or napari (or both: geojson,napari)";
                 if (std::find(o.exports.begin(), o.exports.end(), format) == o.exports.end())
                     o.exports.push_back(format);
                 if (comma == std::string::npos)
                     return {};
                 start = comma + 1;
             }
         }},
        {"tissue-threshold", '\0', "S",
         [](const std::string& t, BatchOptions& o) -> std::string {
             return parseShare(t, o.tissueThreshold) ? "" : "--tissue-threshold needs a share from 0 to 1, such as 0.98";
         }},
        {"jobs", 'j', "N",
         [](const std::string& n, BatchOptions& o) -> std::string {
             // The value is stored before the check. A value below 1 is refused, but o.jobs keeps
             // it.
             return parseInt(n, o.jobs) && o.jobs >= 1 ? "" : "--jobs needs a whole number of at least 1";
         }},
    };
    return options;
}

// Each apply only sets a bool, so repeating a flag changes nothing.
const std::vector<Flag>& flags()
{
    static const std::vector<Flag> options = {
        {"quiet", 'q', [](BatchOptions& o) { o.quiet = true; }},
        {"json", '\0', [](BatchOptions& o) { o.json = true; }},
        {"report", '\0', [](BatchOptions& o) { o.report = true; }},
        {"overwrite", '\0', [](BatchOptions& o) { o.overwrite = true; }},
        {"help", 'h', [](BatchOptions& o) { o.help = true; }},
        {"version", 'V', [](BatchOptions& o) { o.version = true; }},
    };
    return options;
}

// The words of a command line are bytes, file names among them, which need not be UTF-8 (a
// Latin-1 name): they go through Qt's parser a byte a character, and come back as they were.
QString wordOf(const std::string& bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }
// Reverses wordOf: each character came from one byte, so toLatin1 gives back the same bytes.
std::string bytesOf(const QString& word) { return word.toLatin1().toStdString(); }

// The short name goes first when there is one. Qt treats a one-character name as short, so "j" is
// typed as "-j".
QStringList namesOf(const char* name, char shortName)
{
    QStringList names;
    if (shortName != '\0')
        names << QString(QChar(shortName));
    names << QString::fromLatin1(name);
    return names;
}

// An option as it is typed: "-j" or "--jobs".
std::string typed(const QString& name)
{
    // Qt reports names without dashes, so length alone tells the two kinds apart: "j" becomes "-j"
    // and "jobs" becomes "--jobs".
    return (name.size() == 1 ? "-" : "--") + bytesOf(name);
}

// The long name of an option named either way.
std::string longName(const QString& name)
{
    // Qt reports each option by the name it was typed with. A one-character name is mapped through
    // both tables, and one found in neither is returned as it stands.
    if (name.size() != 1)
        return bytesOf(name);
    for (const ValueOption& v : valueOptions())
        if (v.shortName == name[0].toLatin1())
            return v.name;
    for (const Flag& f : flags())
        if (f.shortName == name[0].toLatin1())
            return f.name;
    return bytesOf(name);
}

// A linear search by long name. It returns nullptr for flags and for unknown names.
const ValueOption* valueOption(const std::string& name)
{
    for (const ValueOption& v : valueOptions())
        if (name == v.name)
            return &v;
    return nullptr;
}

// The value option a word of the command line names without giving its value ("--jobs", "-j"),
// or none.
const ValueOption* valueOptionWithoutValue(const std::string& word)
{
    // "--jobs" is looked up as "jobs". "--jobs=" contains '=', so its value was given, even if
    // empty.
    if (word.rfind("--", 0) == 0 && word.find('=') == std::string::npos)
        return valueOption(word.substr(2));
    // A bare two-character word such as "-j" matches by its short name.
    if (word.size() == 2 && word[0] == '-')
        for (const ValueOption& v : valueOptions())
            if (v.shortName == word[1])
                return &v;
    return nullptr;
}

// Qt's parser skips the first element as the program's name, so a fixed one goes first. from skips
// the mode word.
QStringList qtArguments(const std::vector<std::string>& args, size_t from)
{
    QStringList list{QStringLiteral("tintara-batch")};
    for (size_t i = from; i < args.size(); ++i)
        list << wordOf(args[i]);
    return list;
}

// What Qt's parser found wrong, in this program's words: an unknown option by its name, an
// option without its value by that option's own message.
std::string parseFailure(const QCommandLineParser& parser, const std::vector<std::string>& args, size_t from)
{
    // Unknown options are reported first, by the first unknown name Qt found.
    if (!parser.unknownOptionNames().isEmpty())
        return "unknown option " + typed(parser.unknownOptionNames().front());
    // Only the last word can lack its value: any other takes the next word.
    size_t end = args.size();
    // Words after "--" are positional, so only the last word before it can be an option left
    // without its value.
    for (size_t i = from; i < args.size(); ++i)
        if (args[i] == "--") {
            end = i;
            break;
        }
    // For example, when "--jobs" ends the options, apply("") gives "--jobs needs a whole number of
    // at least 1".
    if (end > from)
        if (const ValueOption* v = valueOptionWithoutValue(args[end - 1])) {
            // A scratch object, so that apply's writes go nowhere.
            BatchOptions ignored;
            return v->apply("", ignored);
        }
    // Otherwise Qt's own error text is used, with its first letter lowered like this program's
    // messages.
    std::string text = bytesOf(parser.errorText());
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Builds a parser of its own with only help, lock-timeout and overwrite, so any option of a run is
// an unknown option here. parseFailure still finds a missing --lock-timeout value through
// valueOptions, which holds the same name.
BatchParse parseMerge(const std::vector<std::string>& args)
{
    BatchOptions o;
    o.merge = true;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption lockTimeout(QStringList{"lock-timeout"}, {}, "S");
    const QCommandLineOption overwrite(QStringList{"overwrite"});
    parser.addOption(help);
    parser.addOption(lockTimeout);
    parser.addOption(overwrite);
    if (!parser.parse(qtArguments(args, 1)))
        return usage(parseFailure(parser, args, 1));
    o.help = parser.isSet(help);
    o.overwrite = parser.isSet(overwrite);
    // Every --lock-timeout value is checked in order, so the last one given wins.
    for (const QString& seconds : parser.values(lockTimeout))
        if (!parseSeconds(bytesOf(seconds), o.lockTimeout))
            return usage(kLockTimeoutUsage);
    const QStringList files = parser.positionalArguments();
    // The first positional word is the table to write; every later one is a table to read.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (i == 0)
            o.mergeOutput = bytesOf(files[i]);
        else
            o.mergeInputs.push_back(bytesOf(files[i]));
    }
    // With --help the files may be left out.
    if (!o.help && (o.mergeOutput.empty() || o.mergeInputs.empty()))
        return usage("merge needs the table to write and at least one table to read: merge OUT.csv IN.csv...");
    return BatchParse{o, {}};
}

} // namespace

// A mode word is only recognised as the first word. "merge" anywhere else is a picture.
BatchParse parseBatchArguments(const std::vector<std::string>& args)
{
    if (!args.empty() && args.front() == "merge")
        return parseMerge(args);
    BatchOptions o;
    o.names = !args.empty() && args.front() == "names";
    // In names mode, Qt never sees the word "names", so it cannot become a picture.
    const size_t from = o.names ? 1 : 0;

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const ValueOption& v : valueOptions())
        parser.addOption(QCommandLineOption(namesOf(v.name, v.shortName), {}, QString::fromLatin1(v.valueName)));
    for (const Flag& f : flags())
        parser.addOption(QCommandLineOption(namesOf(f.name, f.shortName)));
    if (!parser.parse(qtArguments(args, from)))
        return usage(parseFailure(parser, args, from));

    // Each option in the order given, so that a later one of the same name wins, as each value
    // is checked.
    std::vector<std::string> seen;
    // optionNames lists every occurrence, repeats included, under the name as typed. For example,
    // "--jobs 2 -j 4" lists "jobs" and then "j", and both map to "jobs".
    for (const QString& name : parser.optionNames()) {
        const std::string option = longName(name);
        // Settling names needs only the pictures and the folder.
        if (o.names && option != "help" && option != "out" && option != "from" && option != "lock-timeout")
            return usage("names takes --out, --from, --lock-timeout and pictures, not " + typed(name));
        // values() already returns every value of an option under either of its names, so each
        // option is applied only once. In the example, 2 and then 4 are applied, and jobs ends at
        // 4.
        if (std::find(seen.begin(), seen.end(), option) != seen.end())
            continue;
        seen.push_back(option);
        if (const ValueOption* v = valueOption(option)) {
            // The values are looked up by the long name, and the first refused value ends the
            // parse.
            for (const QString& value : parser.values(wordOf(option)))
                if (std::string why = v->apply(bytesOf(value), o); !why.empty())
                    return usage(why);
            continue;
        }
        for (const Flag& f : flags())
            if (option == f.name)
                f.apply(o);
    }
    for (const QString& picture : parser.positionalArguments())
        o.pictures.push_back(bytesOf(picture));

    // --help and --version skip all the checks below, so they work even when required options are
    // missing.
    if (o.help || o.version)
        return BatchParse{o, {}};
    if (o.names && o.pictures.empty() && o.fromList.empty())
        return usage("names needs the pictures: names --out DIR PICTURE... or --from LIST");
    // Names mode needs no setup file, so the checks below do not apply to it.
    if (o.names)
        return BatchParse{o, {}};
    // StainOptionGiven decides whether the run measures stains and may therefore go without a
    // method setup.
    if (o.methodSetup.empty() && !StainOptionGiven(o))
        return usage("--method-setup is required (it may be left out only where stains are measured: --stains)");
    if (o.methodSetup.empty() && o.targets == TargetSource::Detect && o.detectSetup.empty())
        return usage("--targets detect needs --detect-setup when no --method-setup is given (or --targets nuclei)");
    // parseMicrons accepts only values above 0, so mpp > 0 means a value was given.
    if (o.levelGiven && o.mpp > 0)
        return usage("--level and --mpp both choose the level of a whole slide: give one of them");
    if (o.json && o.summaryPath == "-")
        return usage("--json and --summary - both write to the standard output: give one of them");
    // Pictures may come from the command line, from a --from list, or from both.
    if (o.pictures.empty() && o.fromList.empty())
        return usage("no picture given");
    return BatchParse{o, {}};
}

// Lists the value options first, then the flags, each as "--name" followed by "-x" when there is a
// short name, for example "--out", "-o".
std::vector<std::string> BatchOptionNames()
{
    std::vector<std::string> names;
    for (const ValueOption& v : valueOptions()) {
        names.push_back(std::string("--") + v.name);
        if (v.shortName != '\0')
            names.push_back(std::string("-") + v.shortName);
    }
    for (const Flag& f : flags()) {
        names.push_back(std::string("--") + f.name);
        if (f.shortName != '\0')
            names.push_back(std::string("-") + f.shortName);
    }
    return names;
}
// Splits at '\n' and drops one trailing '\r', so CRLF files give the same names. Lines that are
// empty or hold only spaces and tabs are skipped, while every other line is kept whole, with its
// spaces intact. A final newline adds no empty entry, because the loop stops once start reaches
// the end of the text.
std::vector<std::string> PictureListLines(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            names.push_back(line);
    }
    return names;
}

// Fixed text. Its options list each entry of valueOptions and flags, so an option added to the
// tables needs a line here too.
std::string batchHelpText()
{
    return R"(Usage: tintara-batch --method-setup FILE [options] PICTURE|FOLDER...
       tintara-batch --method-setup FILE [options] --from LIST
       tintara-batch merge OUT.csv IN.csv...
       tintara-batch names --out DIR PICTURE...

Analyses every picture, whole slide or FOLDER (its pictures by name; a note names those left
out) with a sort-method setup file's settings, and writes each one's results and one table.

Options:
      --method-setup FILE   sort-method setup file (required unless stains are measured)
      --targets SOURCE      detect (default), nuclei, random[:N] (a square grid: 30 gives 25),
                            FILE or DIR/ (at most 238 targets are placed on a picture)
      --detect-setup FILE   auto-detect setup file (default: the method setup file)
      --diameter D          target diameter in pixels, 0 to 30
      --wb R,G,B            white balance every picture with this white first
      --stains SET          measure the stains: H-DAB, H-E, H-E-DAB, estimate or a file
      --white auto|R,G,B    the white the stains are measured against
      --compartment C       nucleus, nucleus_max, cell, cytoplasm or membrane
      --thresholds T1,T2,T3 the tiers' optical densities
  -o, --out DIR             output folder (default ./tintara-results)
      --summary FILE        the summary table (default DIR/summary.csv; - for standard output)
      --json                print each picture's summary row as a line of JSON
      --lock-timeout S      wait at most S seconds for the table's lock
      --overwrite           also replace result files made read-only (kept otherwise)
      --from LIST           also the pictures LIST names, one per line (- for standard input)
      --annotate FORMAT     also the annotated picture: bmp, jpg, gif, png or tif
      --report              also the study page DIR/index.html, with thumbnails and
                            charts (the annotated pictures as png unless --annotate)
      --field W[xH]         the field size of a whole slide (default 2000)
      --level L             the level of a whole slide (default 0)
      --mpp M               the level of a whole slide nearest M microns per pixel
      --tissue-threshold S  skip a field as background above this near-white share (0.98)
      --pixel-size UM       micrometres per pixel, in place of what the pictures record
      --export FORMAT       also NAME.geojson (for QuPath), NAME.napari.csv (napari) or both
  -j, --jobs N              pictures analysed at once (default: one per core)
  -q, --quiet               no progress lines
  -h, --help                this text
  -V, --version             the program's version

Options take their value as the next word or after "=" (--jobs=2); "--" ends the options.
Pixel centres lie at whole positions (0,0 top left), QuPath's at +0.5: converted both ways.
QuPath's annotated areas are no targets; a table of many pictures gives each only its rows.
Each run adds its record (version, command line, setup files, hashes) to DIR/run.json.
Exit status: 0 all analysed, 1 some failed, 2 usage error, 130/143 stopped.
The whole reference, with every column of the tables: man tintara-batch
)";
}

// Fixed text. It names the same two options parseMerge accepts besides help.
std::string batchMergeHelpText()
{
    return R"(Usage: tintara-batch merge OUT.csv IN.csv...
       tintara-batch merge [--lock-timeout S] [--overwrite] OUT.csv IN.csv...

Joins the summary tables of separate runs: the rows of each IN table, in the order given, are
put into OUT as a run puts its rows. OUT keeps its rows of pictures no IN table names, a picture
named again replaces its row in place, and a new picture is added at the end. OUT is replaced in
one step, under the same lock a run takes (--lock-timeout as for a run); nothing is written when
OUT or an IN table cannot be read or is no summary table, which the message names with its line
(tables of earlier versions are read too, and written with today's columns; columns added by
hand are carried). A link OUT is followed to the file it names; OUT - is the standard output.
An OUT made read-only is left as it is, unless --overwrite is given.

Exit status: 0 when OUT was written, 1 when it was not, 2 for a usage error.
)";
}

// Fixed text. It names --out, --from and --lock-timeout, the options that names mode accepts
// besides help.
std::string batchNamesHelpText()
{
    return R"(Usage: tintara-batch names [--out DIR] [--lock-timeout S] PICTURE...
       tintara-batch names [--out DIR] [--lock-timeout S] --from LIST

Settles the output names of the pictures in DIR (default ./tintara-results) without analysing
them, in the order given, exactly as a run over them would, and prints them as a table with the
columns name and file (the picture's canonical path). A picture that already has a name in DIR
keeps it. Runs into DIR later take the names settled here, whichever of them starts first: the
names of a study split into parts run at once are those of one run over all of it. --from reads
the pictures from LIST, one per line (after any given on the command line); - reads them from
the standard input.

Exit status: 0 when the names were settled, 1 when they could not be recorded in DIR, 2 for a
usage error.
)";
}

} // namespace tintara
