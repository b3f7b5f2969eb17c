/*
 * Turns the batch tool's command-line words into a BatchOptions value, or into a usage message
 * when they are wrong. parseBatchArguments first picks one of three modes from the first word:
 * "merge" (an output table and input tables), "names" (pictures and a folder only), or a normal
 * analysis run with the full option set. Each option's text goes through a small parser in the
 * anonymous namespace that accepts only complete, in-range values. Decimals are read with
 * std::from_chars, so they need a point whatever the locale. The file also splits a picture list
 * read from a file into names, and holds the three help texts the tool prints.
 */
#include "core/analysis/batch_options.h"

#include "core/stain/stain_scores.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace tintara {

namespace {

// Accepts an optional sign followed only by decimal digits, and writes value only on success. "-7"
// gives -7, while "", "+", "3.5" and "12a" fail. Surrounding spaces also fail, because a space is
// not a digit.
bool parseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    size_t i = 0;
    // A sign is allowed only as the first character; a sign anywhere later is caught by the digit
    // loop.
    if (text[0] == '-' || text[0] == '+')
        i = 1;
    // A lone sign has no digits after it, so it is refused here rather than handed to atoi.
    if (i == text.size())
        return false;
    for (size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k])))
            return false;
    // The length cap counts the sign too, so at most nine characters pass: "999999999" or
    // "-99999999". Every such number fits in a 32-bit int, which keeps atoi from overflowing.
    if (text.size() > 9)
        return false;
    // The loop above has already checked the syntax, so atoi only converts; its lack of error
    // reporting does not matter here.
    value = std::atoi(text.c_str());
    return true;
}

// Reads exactly three integers separated by commas, each from 0 to 255, into r, g and b.
// "255,240,230" succeeds, while "1,2", "1,2,3,4" and "1,,3" fail. On failure the components read
// before the bad one may already have been written.
bool parseRgb(const std::string& text, int& r, int& g, int& b)
{
    // Pointers let the loop fill r, g and b in turn without three copies of the parsing code.
    int* parts[3] = {&r, &g, &b};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',', start);
        // The first two parts must be followed by a comma and the last must not. In "1,2" the
        // third search finds no comma, which is fine for the last part, but the second part then
        // runs to the end as "2" with no comma after it. Walking through: i=1 finds no comma, the
        // two sides differ, and the whole value fails. In "1,2,3,4" the third part finds a comma
        // and fails the same way.
        if ((i < 2) != (comma != std::string::npos))
            return false;
        // The last part takes the rest of the text; the others stop just before their comma. An
        // empty part fails in parseInt.
        const std::string part = text.substr(start, i < 2 ? comma - start : std::string::npos);
        if (!parseInt(part, *parts[i]) || *parts[i] < 0 || *parts[i] > 255)
            return false;
        // After the last part comma is npos, and npos + 1 wraps to 0. The loop ends before that
        // value is used.
        start = comma + 1;
    }
    return true;
}

// "W" or "WxH", each from 64 to 20000 pixels.
bool parseField(const std::string& text, int& width, int& height)
{
    // Either case of x separates width and height. With no x, x is npos and substr(0, npos) is the
    // whole text.
    const size_t x = text.find_first_of("xX");
    if (!parseInt(text.substr(0, x), width))
        return false;
    // A single number means a square field: "2000" gives 2000 by 2000. "1000x500" then overwrites
    // height with 500.
    height = width;
    if (x != std::string::npos && !parseInt(text.substr(x + 1), height))
        return false;
    // Both sides are range-checked only after both have been parsed. A failed value may still have
    // been written into width or height, but the caller stops with a usage message in that case.
    return width >= 64 && width <= 20000 && height >= 64 && height <= 20000;
}

// A share from 0 to 1 written with a decimal point, whatever the locale.
bool parseShare(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    // std::chars_format::fixed reads plain decimals without exponents. from_chars ignores the
    // locale and does not accept a leading '+'.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // The whole text must be consumed, so "0.5x" and "0.5 " fail. The range check then keeps the
    // share within 0 and 1, inclusive at both ends.
    return !text.empty() && ec == std::errc() && ptr == end && value >= 0 && value <= 1;
}

// Microns per pixel: a number above 0 written with a decimal point, whatever the locale.
bool parseMicrons(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // Zero and negative values fail, as does anything above 100000. The caller therefore treats
    // any positive mpp as "--mpp was given".
    return !text.empty() && ec == std::errc() && ptr == end && value > 0 && value <= 100000;
}

// Optical densities "t1,t2,t3" or "t", written with decimal points, whatever the locale.
bool parseThresholds(const std::string& text, std::vector<double>& values)
{
    // The vector is emptied first, so a repeated --thresholds replaces the earlier list instead of
    // adding to it.
    values.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // Splits at each comma; the last part runs to the end of the text. "0.2,0.4,0.6" gives
        // three parts, and "0.5" gives one.
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double v = 0;
        const char* end = part.data() + part.size();
        const auto [ptr, ec] = std::from_chars(part.data(), end, v, std::chars_format::fixed);
        // An empty part fails, which also refuses a leading, trailing or doubled comma such as
        // "0.2,,0.4" or "0.2,".
        if (part.empty() || ec != std::errc() || ptr != end)
            return false;
        values.push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::string error;
    // How many thresholds are allowed and whether they must rise is left to CheckThresholds. Its
    // error text is dropped, because the caller prints its own usage message.
    return CheckThresholds(StainThresholds{values}, error);
}

// A parse result with no options and a message tells the caller to stop with that usage text.
BatchParse usage(const std::string& message) { return BatchParse{std::nullopt, message}; }

// Seconds from 0 up, written with a decimal point, whatever the locale.
bool parseSeconds(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // Zero is allowed, unlike microns, and the cap is 1e7 seconds. Values such as "30" and "2.5"
    // pass, and "2,5" fails.
    return !text.empty() && ec == std::errc() && ptr == end && value >= 0 && value <= 1e7;
}

// This message is shared by the merge path and the run path, so --lock-timeout reads the same in
// both.
constexpr const char* kLockTimeoutUsage = "--lock-timeout needs the seconds to wait at most, such as 30 or 2.5";

} // namespace

// Returns filled options with an empty message, or no options with a usage message. The first
// failing option ends parsing, and later arguments are not looked at. An option given twice keeps
// its last value, while pictures accumulate in order.
BatchParse parseBatchArguments(const std::vector<std::string>& args)
{
    BatchOptions o;
    // "merge" counts only as the very first word. Anywhere else it is just a picture name.
    if (!args.empty() && args.front() == "merge") {
        o.merge = true;
        // Merge mode knows only the help flags and --lock-timeout. Every other word, even one
        // starting with '-', is a table name: the first is the output and the rest are inputs.
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--help" || args[i] == "-h")
                o.help = true;
            else if (args[i] == "--lock-timeout" || args[i].rfind("--lock-timeout=", 0) == 0) {
                std::string seconds;
                // "--lock-timeout" is 14 characters long, so a longer word is the
                // "--lock-timeout=S" form, and the seconds start after the '=' at index 15. For
                // "--lock-timeout=2.5" that gives "2.5". The bare form takes the next word. With
                // no next word, seconds stays empty and parseSeconds refuses it.
                if (args[i].size() > 14)
                    seconds = args[i].substr(15);
                else if (i + 1 < args.size())
                    seconds = args[++i];
                if (!parseSeconds(seconds, o.lockTimeout))
                    return usage(kLockTimeoutUsage);
            }
            else if (o.mergeOutput.empty())
                o.mergeOutput = args[i];
            else
                o.mergeInputs.push_back(args[i]);
        }
        // Help is checked first, so "merge --help" succeeds without any tables.
        if (!o.help && (o.mergeOutput.empty() || o.mergeInputs.empty()))
            return usage("merge needs the table to write and at least one table to read: merge OUT.csv IN.csv...");
        return BatchParse{o, {}};
    }
    // "names" counts only as the first word. The loop then starts after it, so "names" is not
    // taken as a picture.
    o.names = !args.empty() && args.front() == "names";
    bool onlyPictures = false;
    // The index i can also be advanced inside take, when an option consumes the following word as
    // its value.
    for (size_t i = o.names ? 1 : 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Anything that cannot be an option is a picture. That covers words after "--", empty
        // words, words not starting with '-', and "-" on its own. So "-" is kept as a picture name
        // here, while --from treats "-" as standard input.
        if (onlyPictures || a.empty() || a[0] != '-' || a == "-") {
            o.pictures.push_back(a);
            continue;
        }
        // "--" itself is dropped, and it makes every later word a picture, even one that starts
        // with '-'.
        if (a == "--") {
            onlyPictures = true;
            continue;
        }
        std::string name = a;
        std::string value;
        bool hasValue = false;
        // "--name=value" is split at its first '=', so "--out=a=b" gives the value "a=b". Options
        // that take no value ignore the attached part.
        if (const size_t eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        // Supplies an option's value: the part after '=' if there was one, otherwise the next
        // word, which is consumed by moving i forward. It fails only when there is no next word.
        // An attached empty value such as "--out=" is returned as an empty string for the option
        // to refuse.
        auto take = [&](std::string& out) -> bool {
            if (hasValue) {
                out = value;
                return true;
            }
            // A value-taking option as the last word has nothing to take, so each caller turns
            // this into its own usage message.
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        // Settling names needs only the pictures and the folder.
        if (o.names && name != "--help" && name != "-h" && name != "--out" && name != "--from" &&
            name != "--lock-timeout")
            return usage("names takes --out, --from, --lock-timeout and pictures, not " + name);
        // Help and version only set flags here. The checks after the loop let them through before
        // any required option is demanded.
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--jobs" || name == "-j") {
            std::string n;
            // The check for a number and the minimum of 1 are done in one condition. parseInt has
            // already written o.jobs even when the value is below 1, but the run stops in that
            // case.
            if (!take(n) || !parseInt(n, o.jobs) || o.jobs < 1)
                return usage("--jobs needs a whole number of at least 1");
        } else if (name == "--field") {
            std::string f;
            // Field limits and the W or WxH syntax live in parseField; its result writes both
            // o.fieldWidth and o.fieldHeight.
            if (!take(f) || !parseField(f, o.fieldWidth, o.fieldHeight))
                return usage("--field needs W or WxH, each from 64 to 20000 pixels");
        } else if (name == "--level") {
            std::string l;
            // Level 0 is allowed, so levelGiven has to record that --level appeared. Only that
            // flag is used to test against --mpp after the loop.
            if (!take(l) || !parseInt(l, o.level) || o.level < 0)
                return usage("--level needs a whole number of at least 0");
            o.levelGiven = true;
        } else if (name == "--mpp") {
            std::string m;
            // parseMicrons accepts only values above 0.
            if (!take(m) || !parseMicrons(m, o.mpp))
                return usage("--mpp needs the microns per pixel, a number above 0 such as 0.5");
        } else if (name == "--tissue-threshold") {
            std::string t;
            // The threshold is checked on both ends, so "1" and "0" are accepted and "1.5" is not.
            if (!take(t) || !parseShare(t, o.tissueThreshold))
                return usage("--tissue-threshold needs a share from 0 to 1, such as 0.98");
        } else if (name == "--quiet" || name == "-q") {
            o.quiet = true;
        } else if (name == "--method-setup") {
            // A file option must be non-empty. Whether the file exists is not checked here.
            if (!take(o.methodSetup) || o.methodSetup.empty())
                return usage("--method-setup needs a file");
        } else if (name == "--detect-setup") {
            if (!take(o.detectSetup) || o.detectSetup.empty())
                return usage("--detect-setup needs a file");
        } else if (name == "--targets") {
            std::string t;
            if (!take(t))
                return usage("--targets needs detect, nuclei, random[:N] or a CSV file");
            // The order of the tests decides between overlapping forms. The exact words come
            // first. A trailing '/' comes next, so "random/" or "detect2/" is a folder. Then come
            // the random forms, and then any other non-empty text, which is a single CSV file.
            if (t == "detect") {
                o.targets = TargetSource::Detect;
            } else if (t == "nuclei") {
                o.targets = TargetSource::Nuclei;
            } else if (t.size() > 1 && t.back() == '/') {
                o.targets = TargetSource::CsvFolder;
                o.targetsCsv = t;
            } else if (t == "random" || t.rfind("random:", 0) == 0) {
                // Plain "random" leaves o.randomCount as it was. "random:N" replaces it with N.
                o.targets = TargetSource::Random;
                // "random" has 6 characters, so a longer word is "random:..." and N starts at
                // index 7: "random:150" gives 150. "random:" alone leaves an empty N, which
                // parseInt refuses.
                if (t.size() > 6 && (!parseInt(t.substr(7), o.randomCount) || o.randomCount < 1))
                    return usage("--targets random:N needs a whole number N of at least 1");
            } else if (!t.empty()) {
                // This path is taken for any other non-empty word, including names without a .csv
                // ending.
                o.targets = TargetSource::CsvFile;
                o.targetsCsv = t;
            } else {
                return usage("--targets needs detect, nuclei, random[:N] or a CSV file");
            }
        } else if (name == "--diameter") {
            std::string d;
            // 0 is a valid diameter, so diameterGiven records that the option appeared, separately
            // from the value.
            if (!take(d) || !parseInt(d, o.diameter) || o.diameter < 0 || o.diameter > 30)
                return usage("--diameter needs a whole number from 0 to 30");
            o.diameterGiven = true;
        } else if (name == "--wb") {
            std::string rgb;
            // Turning on white balance depends only on --wb. The three channel values are each
            // limited to 0 to 255 by parseRgb.
            if (!take(rgb) || !parseRgb(rgb, o.wbRed, o.wbGreen, o.wbBlue))
                return usage("--wb needs R,G,B with each value from 0 to 255");
            o.whiteBalance = true;
        } else if (name == "--stains") {
            if (!take(o.stains) || o.stains.empty())
                return usage("--stains needs H-DAB, H-E, H-E-DAB, estimate, or a setup file with a [STAINS] section");
        } else if (name == "--white") {
            std::string w;
            if (!take(w))
                return usage("--white needs auto or R,G,B with each value from 1 to 255");
            // The flag is set before the value is checked. A bad value still ends parsing with a
            // usage message, so the flag never reaches the caller in that case.
            o.stainWhiteGiven = true;
            // Only the exact word "auto" chooses the estimated white. Any other text must be an
            // R,G,B triple.
            o.stainWhiteAuto = w == "auto";
            // The given white allows 1 to 255 per channel, narrower than parseRgb's 0 to 255. So
            // "0,255,255" is refused here.
            if (!o.stainWhiteAuto &&
                (!parseRgb(w, o.stainWhiteRed, o.stainWhiteGreen, o.stainWhiteBlue) || o.stainWhiteRed < 1 ||
                 o.stainWhiteGreen < 1 || o.stainWhiteBlue < 1))
                return usage("--white needs auto or R,G,B with each value from 1 to 255");
        } else if (name == "--compartment") {
            // The name is stored as typed. It is accepted only when CompartmentOfName gives a
            // result that tests true for it.
            if (!take(o.compartment) || !CompartmentOfName(o.compartment))
                return usage("--compartment needs nucleus, nucleus_max, cell or cytoplasm");
        } else if (name == "--thresholds") {
            std::string t;
            // On failure o.thresholds may hold a partial list, but the run stops with this
            // message.
            if (!take(t) || !parseThresholds(t, o.thresholds))
                return usage("--thresholds needs three rising optical densities t1,t2,t3 (such as 0.2,0.4,0.6), "
                             "or one, written with a decimal point");
        } else if (name == "--out") {
            // Only an empty folder name is refused here.
            if (!take(o.outDir) || o.outDir.empty())
                return usage("--out needs a folder");
        } else if (name == "--summary") {
            if (!take(o.summaryPath) || o.summaryPath.empty())
                return usage("--summary needs a file");
        } else if (name == "--lock-timeout") {
            std::string seconds;
            // This is the same check as in merge mode, but the value comes from take, so
            // "--lock-timeout=S" and "--lock-timeout S" both work.
            if (!take(seconds) || !parseSeconds(seconds, o.lockTimeout))
                return usage(kLockTimeoutUsage);
        } else if (name == "--from") {
            // "-" is accepted here as a list name. It is stored as text and not resolved.
            if (!take(o.fromList) || o.fromList.empty())
                return usage("--from needs a file naming the pictures, or - for standard input");
        } else if (name == "--annotate") {
            // Only these five lower-case words are accepted. "JPG" or "jpeg" fail.
            if (!take(o.annotate) || (o.annotate != "bmp" && o.annotate != "jpg" && o.annotate != "gif" &&
                                      o.annotate != "png" && o.annotate != "tif"))
                return usage("--annotate needs bmp, jpg, gif, png or tif");
        } else {
            // Anything else that starts with '-' ends parsing, including short forms other than
            // -h, -j and -q.
            return usage("unknown option " + name);
        }
    }
    // Help or version skips every check below, so "--help" works without a setup file or pictures.
    if (o.help || o.version)
        return BatchParse{o, {}};
    // Names mode needs something to name: pictures on the command line, or a --from list.
    if (o.names && o.pictures.empty() && o.fromList.empty())
        return usage("names needs the pictures: names --out DIR PICTURE... or --from LIST");
    if (o.names)
        return BatchParse{o, {}};
    // This check comes after the names return, because names mode takes no setup file.
    if (o.methodSetup.empty())
        return usage("--method-setup is required");
    // The two options are exclusive. Because parseMicrons accepts only values above 0, an mpp
    // above 0 marks --mpp as given.
    if (o.levelGiven && o.mpp > 0)
        return usage("--level and --mpp both choose the level of a whole slide: give one of them");
    // A --from list counts as pictures even before it is read, so "--from list.txt" with no other
    // words passes.
    if (o.pictures.empty() && o.fromList.empty())
        return usage("no picture given");
    return BatchParse{o, {}};
}

// Reports whether any stain-related command-line option was given. Choosing nuclei as targets
// counts too, since targets from nuclei need the stain measurement. The white counts through
// stainWhiteGiven, because auto and an explicit white both set it.
bool StainOptionGiven(const BatchOptions& o)
{
    // Text options count when non-empty, and the white counts by its flag. A --thresholds list
    // that passed parsing always holds at least one value, so a non-empty list means the option
    // was given.
    return !o.stains.empty() || o.stainWhiteGiven || !o.compartment.empty() || !o.thresholds.empty() ||
           o.targets == TargetSource::Nuclei;
}

// Splits a picture list into names, one per line. Blank and whitespace-only lines are skipped.
// Other lines are kept exactly, including their leading and trailing spaces. "a.jpg\r\n
// \nb.jpg\n" gives {"a.jpg", "b.jpg"}.
std::vector<std::string> PictureListLines(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    // The loop stops once start reaches the end, so a final newline adds no empty line, and an
    // empty text gives an empty list.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // When end is the text size, start moves one past it, which ends the loop.
        start = end + 1;
        // Removing one trailing carriage return lets lists with Windows line endings give the same
        // names as lists with '\n' endings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line with only spaces and tabs is dropped. A line with any other character is kept
        // with its spaces.
        if (line.find_first_not_of(" \t") != std::string::npos)
            names.push_back(line);
    }
    // Names keep their order in the list. Duplicates are kept too, because nothing here compares
    // lines.
    return names;
}

std::string batchHelpText()
{
    // The help for an analysis run is one raw string literal, so its line breaks and indentation
    // are printed exactly as they appear in the source. Nothing in this function formats or fills
    // it in.
    return R"(Usage: tintara-batch --method-setup FILE [options] PICTURE...
       tintara-batch --method-setup FILE [options] --from LIST
       tintara-batch merge OUT.csv IN.csv...
       tintara-batch names --out DIR PICTURE...

Runs Tintara's analysis over every PICTURE (BMP, JPEG, GIF, ICO, PNG, TIFF or WMF) with the sort
method, readers, balance border and score settings of a sort-method setup file saved by the Sort
methods window, and writes the same result files Tintara writes. PNG and TIFF pictures may have 8
or 16 bits per channel (TIFF also tiled, LZW or Deflate compressed); a 16-bit value v is taken
as v * 255 / 65535 rounded to the nearest 8-bit value. A picture is refused, with its size and
the limit named, only when the memory it needs (about 4 bytes per pixel) is not free. A damaged
picture is refused, never analysed in part: a compressed TIFF whose strip or tile does not decode
is named with that part. A WMF is drawn in a process of its own held to seconds of processor
time; one that takes longer is refused.

A whole slide (SVS, NDPI, MRXS, SCN, or a pyramidal TIFF; read by OpenSlide) is
analysed in fields: see "Whole slides" below.

Options:
  --method-setup FILE   sort-method setup file (sections TARGET, BORDER, COLOR). Required.
                        The method is the one the file names.
  --targets SOURCE      where the targets come from (default: detect):
                          detect      object detection on the whole picture, as the auto-detect
                                      window runs it with the settings of --detect-setup;
                                      a target at each result
                          nuclei      the nuclei found on the hematoxylin channel (see
                                      "Stains" below), the first 238 of each picture
                          random[:N]  the random grid pattern of N targets (default 100)
                          FILE.csv    one targets file for every picture
                          DIR/        a targets file per picture (any existing folder, with or
                                      without the "/"): DIR/NAME.csv for the picture NAME.EXT;
                                      a picture without one fails, the others go on
                        A targets file gives centres in picture pixels: "x,y" lines, or a table
                        whose header names the columns x and y (or "Centroid X px" and
                        "Centroid Y px", as image tools export them), separated by commas or by
                        tabs; other columns are ignored. Decimals are written with a point.
                        Whatever the source, at most 238 targets are placed on a picture, as
                        in Tintara: objects, grid points and lines beyond the 238th are left
                        out, with a warning on the error stream.
  --detect-setup FILE   auto-detect setup file (section AUTODETECT, as the detection window
                        saves it). Default: the method setup file, since one file can hold
                        both; detection stops with an error when the file has no such section.
                        The file records the scale of the working picture its sizes were set
                        on (cdWorkingScale, saved by the detection window); every picture and
                        field is detected at that scale, so the same objects are found whatever
                        its size, and the run names the scale. A file without it is scaled per
                        picture as the window would (to about 600 to 700 pixels across), with
                        a warning.
  --diameter D          target diameter in pixels, 0 to 30 (default: the diameter the
                        sort-method setup file was saved with, 12 where it has none).
  --wb R,G,B            correct every picture with this white first, as white balance does.
  --stains SET          measure the stains (see "Stains" below): H-DAB, H-E, H-E-DAB, a setup
                        file with a [STAINS] section, or estimate.
  --white auto|R,G,B    the white the stains' optical densities are measured against.
  --compartment C       what the tiers score: nucleus, nucleus_max, cell or cytoplasm.
  --thresholds T1,T2,T3 the tiers' optical densities (default 0.2,0.4,0.6), or one threshold.
  --out DIR             output folder (default ./tintara-results), created when missing.
  --summary FILE        write the summary table to FILE instead of DIR/summary.csv (a file
                        there that is no such table is left alone and the run stops; the
                        hidden .FILE.lock beside it is the table's lock and stays). A link
                        is followed: the file it names is written, the link stays (one that
                        names no regular file is refused). - writes the table to the
                        standard output instead, without a lock: its rows in the order the
                        pictures were given, each once its picture is done.
  --lock-timeout S      wait at most S seconds (such as 30 or 2.5) for the lock of the table
                        and of the output names, then stop with an error that says who holds
                        it. By default a run waits as long as it takes; after 2 seconds it
                        says that it waits and which process on which machine holds the lock.
  --from LIST           analyse the pictures LIST names, one per line (after any given on the
                        command line); - reads the names from the standard input.
  --annotate bmp|jpg|gif|png|tif
                        also write NAME.annotated.EXT, the picture with target numbers,
                        type marks and score box, as "Save result file" writes it (a TIFF
                        is LZW-compressed; PNG and TIFF keep every pixel, as BMP does); for a
                        whole slide NAME.overview.EXT instead (see "Whole slides").
  --field W[xH]         the field of a whole slide, W by H pixels of its level (H = W when
                        left out; default 2000).
  --level L             the level of a whole slide to analyse: 0 (the default) is the full
                        resolution, each further level is smaller.
  --mpp M               analyse the level of each whole slide whose microns per pixel are
                        nearest M (such as 0.5; the finer of two as near): level 0's, as the
                        slide gives them, times the level's downsample. A slide that does not
                        give them fails by name. Not together with --level.
  --tissue-threshold S  a field of a whole slide is skipped as background when more than the
                        share S (0 to 1, default 0.98) of it is near-white (red, green and blue
                        each at least 220), judged on the slide's smallest level.
  -j, --jobs N          analyse N pictures at once (default: one per processor core); the
                        fields of a whole slide are analysed N at a time, shared among the
                        pictures in hand. The result files and the summary are the same, byte
                        for byte, for every N.
  -q, --quiet           no progress lines on the error stream (errors and warnings are still
                        written).
  -h, --help            this text.
  --version             the program's version.

Progress goes to the error stream: "picture K of N: NAME" as each picture is started, with the
time taken so far and an estimate of the time left, for a whole slide "fields D of N done:
NAME" (at most a line a second, and one when its last field is done) with the same times for the
slide, and a closing line with the number of pictures analysed and failed and the time the run
took.

Output names: a picture's files are named after it, NAME being its file name without the
extension. A picture keeps its name in a folder for good (the folder's hidden .names.csv lists
them); another picture of the same name, from another folder or another run, never takes over
those files but gets the next free name: its file name with the extension, else NAME-2, NAME-3
and so on. The tables record the name given. "tintara-batch names" settles the names of pictures
in a folder before any is analysed, so that runs of parts of them at once (on a cluster) give
the names one run over all of them would.

For every picture NAME the output folder gets:
  NAME.results.txt      the calculation's "results.txt", byte for byte
  NAME.histosc.txt      the calculation's "histosc.txt", byte for byte
  NAME.html             the report ("HSL_RGB.htm")
  NAME.targets.csv      one row per target, in target order:
                          id          the target's number, 1 up
                          x, y        its centre in picture pixels (0,0 the top left corner)
                          colour      the mean colour of the target's circle, R + 256 G + 65536 B
                                      (a white target is stored as 16777214)
                          R, G, B     that colour's red, green and blue, 0 to 255
                          H           its hue in sextants, -1 to below 5 (0 red, 1 yellow,
                                      2 green, 3 cyan, 4 blue, below 0 magenta-red), the scale
                                      of the result files and the report; times 60 for degrees
                                      (negative for magenta-reds)
                          S, L        its saturation and lightness, 0 to 1
                          types       the types 1..6 that counted the target, separated by
                                      ";", or 7 when none did
                          t1 .. t6    1 when that type counted the target, else 0
                          file        the picture, its canonical path
and the table (DIR/summary.csv, or --summary FILE) gets one row per picture, in the order the
pictures were given:
  file                  the picture, its canonical path (absolute, links and "." and ".."
                        resolved): one file is one picture however it is named
  method                the sort method (its tab's caption, such as Red or Abs(H))
  targets               the number of targets placed
  t1 .. t6              the number of targets each type counted
  unclassified          the number of targets no type counted
  p1 .. p6              each type's share of t1 + ... + t6, in percent (0 to 100, one decimal)
  positive              the sum of the shares of the types whose sign is "+", in percent,
                        rounded to a whole number
  score                 the sum of each share times its type's weight, rounded to a whole number
  counted_twice         counts beyond one per target: a target that two types counted adds 1
                        (t1 + ... + t6 + unclassified = targets + counted_twice)
  name                  the output name: the picture's files are NAME.* (see "Output names")
  width, height         the picture's size in pixels
  diameter              the target diameter in pixels
  targets_source        detect, random:N, or the targets file read
  method_setup          the sort-method setup file, as it was given
  version               the version of tintara-batch that wrote the row
  error                 why the picture failed; empty on success
Every column but file, method, name, targets_source, method_setup, version, error, stain_set
and compartment holds a number: whole numbers, and p1..p6 with a decimal point in every locale. The counts, shares,
positive, score and counted_twice are empty for a picture that failed (width and height too when
it could not be read).
The table is kept in memory and written at most about once a second, at the end and when the
run is stopped, each time replaced whole in one step under its lock; rows of earlier runs (or
of another run into the same table at the same time) are kept, and a picture analysed again
replaces its row. Columns added to the table by hand are kept where they stand (empty in new
rows). A table that tintara-batch did not write,
or cannot read (a row cut short, a quote never closed, a column twice), is never replaced: the
run stops before any picture, naming the file and the line, and the file stays byte for byte.
A picture analysed well before keeps its files and row until new ones are all written and in
place: when it fails now, or its files cannot be written (a full disk), the earlier result stays
and the run says so. Text cells (file names, method, version, errors, stain set) that begin with =, +, -,
@, a tab, a carriage return or "'" are written with a leading "'", so a spreadsheet shows them
as text; a reader strips that one "'". Numbers never get one.

Output names: a picture's files are NAME.*, NAME its file name without the extension, or its
whole file name, or NAME-2, NAME-3, ... when another picture holds the name in the folder (the
hidden .names.csv lists them). A name never needs the guard above: a stem that begins with one
of those characters gets a leading "_" ("+ctrl.png" gives "_+ctrl"), so the name cell is always
the stem of the files as it stands.

No output file is ever left half-written. Ctrl-C (or SIGTERM) stops the run after the picture
in hand (a whole slide after the fields in hand, the slide then failing as not finished); a
second one stops it at once, removing the temporary files. A run killed outright loses no row
of a picture it finished: each is also kept in a hidden journal beside the table
(.summary.csv.journal.HOST.PID-N), and the next run on the same machine that opens the table
puts them there; it also removes the temporary files the killed run left in the output folder.

Whole slides: a PICTURE with the extension .svs, .ndpi, .mrxs or .scn, or a .tif/.tiff that
OpenSlide opens and that holds more than one level (or more than 2^28 pixels), is a whole slide
(any other TIFF stays a picture). It is never read whole: its level (--level, or the one nearest
--mpp) is cut into fields (--field), from the top left corner, those at the right and bottom
edges as large as the slide leaves them, and each field is read alone and analysed exactly as a
picture of that size would be (targets from detection or the random grid on the field; a
targets file holds centres in the level's pixels, and each field takes those inside it).
Background fields are skipped (--tissue-threshold). What the scanner left transparent is taken
as white. Fields are analysed --jobs at a time, each thread reading the slide on its own, with
no more fields in memory than threads. The microns per pixel are OpenSlide's openslide.mpp-x
and openslide.mpp-y (their mean); a generic TIFF without them gives them by its resolution tags
when these count pixels per centimetre. Per slide NAME:
  NAME.fields.csv       one row per field, left to right, then top to bottom:
                          x, y, width, height   the field on the level, in its pixels
                          level                 the level analysed
                          targets, t1 .. t6, unclassified, counted_twice, p1 .. p6, positive,
                          score                 as in the summary, for the field alone
                          skipped               1 when the field was skipped as background
                                                (its numbers then empty), else 0
                          detection_scale       with --targets detect, last: the scale the
                                                field was detected at (empty when skipped)
  NAME.targets.csv      the targets of every analysed field, field after field, numbered on,
                        with x and y on the level (the field's corner added)
  NAME.overview.EXT     with --annotate EXT: the slide at most 2048 pixels on its long side
                        (its finest level that small, else its smallest level scaled down),
                        each analysed field whose types counted targets tinted by its
                        positive share, from blue (0 %) through violet to red (100 %), half
                        transparent over the tissue, analysed fields framed, skipped ones left
                        as they are, and a legend strip below
and one row in the summary for the whole slide: its counts are the sums over the fields, and
its shares, positive and score are computed from those sums as for a picture; width and height
are the level's size. A slide OpenSlide cannot read, or a field that fails, fails the slide.

Stains: any of --stains, --white, --compartment, --thresholds and --targets nuclei, or a [STAINS]
section in the sort-method setup file (as the Stains window saves it), measures the stains of
every picture by colour deconvolution beside the sort method's analysis. Without them every file
and table is written exactly as it was without stain measurement. The setup starts from the
sort-method setup file's [STAINS] section, else from the defaults (H-DAB, white 255,255,255,
nucleus, 0.2,0.4,0.6); the options replace what they name:
  --stains SET          H-DAB (hematoxylin and DAB, the default), H-E (hematoxylin and eosin),
                        H-E-DAB; or a setup file whose [STAINS] section gives the whole setup
                        (stains, white, compartment, thresholds, how nuclei are found); or
                        estimate: the two stain vectors estimated from each picture (Macenko's
                        method), matched to the stains of the set the setup gives (H-DAB by
                        default). A vector more than 25 degrees from its stain is named with a
                        warning; a picture whose stains cannot be estimated (fewer than 500
                        stained pixels) is measured with the set as given, with a warning, and
                        its row names that set.
  --white auto|R,G,B    the white (the glass) the optical densities are measured against:
                        estimated from each picture (the most frequent value above the mean,
                        per channel), or given, each from 1 to 255. It never changes the
                        picture; --wb still corrects it first.
  --compartment C       the value a nucleus is scored on: nucleus (the mean of the scored
                        stain over the nucleus, the default), nucleus_max (its largest pixel),
                        cell (the nucleus grown by 5 pixels) or cytoplasm (the cell less the
                        nucleus).
  --thresholds T1,T2,T3 tier 1 from T1, 2 from T2, 3 from T3 (optical densities rising, written
                        with a point; a value equal to a threshold goes up); or one threshold,
                        for negative and positive only.
The scored stain is DAB (eosin under H-E; a setup file names its own). Nuclei are found on the
hematoxylin channel (background removed, smoothed, Otsu's threshold, holes filled, touching
nuclei split by a watershed; 25 to 1000 pixels) and every one is measured; with --targets nuclei
the first 238 also become the picture's targets, and a note says so when more were found. Per
picture NAME:
  NAME.nuclei.csv       one row per nucleus, with no limit of 238:
                          id, x, y    its number and its centre in picture pixels
                          area_px     its area in pixels
                          <s>_od      per stain and the residual (hematoxylin_od, dab_od,
                                      residual_od), the mean optical density of its pixels
                          cell_<s>_od, cytoplasm_<s>_od, <s>_od_max
                                      the scored stain s over its cell, its cytoplasm and
                                      on its darkest pixel
                          tier        0 (negative) to 3
  NAME.targets.csv      gains, after file, the same <s>_od columns over each target's circle
                        and its tier (scored on the circle's mean, or its largest pixel under
                        nucleus_max)
and the summary gains, after error, the scores of the nuclei:
  stain_set             the set measured with: its name, or "estimate:" and the estimated
                        vectors, normalised (NAME R G B; ...)
  compartment           nucleus, nucleus_max, cell or cytoplasm
  nuclei                the number of nuclei found
  negative              nuclei in tier 0
  tier1                 nuclei in tier 1
  tier2                 nuclei in tier 2
  tier3                 nuclei in tier 3
  stain_positive        100 (tier1 + tier2 + tier3) / nuclei, in percent, one decimal
  h_score               100 (tier1 + 2 tier2 + 3 tier3) / nuclei, 0 to 300, one decimal
  allred_proportion     0 without positives; below 1 %: 1, 10 %: 2, 1/3: 3, 2/3: 4; else 5
  allred_intensity      from the mean tier of the positives: above 7/3: 3, above 5/3: 2, else 1
  allred                allred_proportion + allred_intensity
  labelling_index_area  the positive nuclei's share of the nuclei's area, in percent
Every figure is 0 for a picture without nuclei. A table holds these columns once any of its rows
has them; rows without stains leave them empty. A whole slide's nuclei are found field by field,
each field read with a margin so that a nucleus on its edge is found whole and counted in the
one field that holds its centre, with Otsu's threshold of all its analysed fields (taken in a
pass over them before the measuring one), so the nuclei found do not depend on --field; its
tiers are summed over the fields, NAME.nuclei.csv lists them all on the level, NAME.fields.csv
gains after skipped each field's own figures (nuclei to labelling_index_area, as in the summary;
empty for a skipped field), and an estimated white or estimated stains are taken once from its
smallest level.

Exit status: 0 when every picture was analysed, 1 when any failed (each failure is named on the
error stream, the other pictures are still analysed and listed) or when the table could not be
written or read (the closing line counts the rows missing from it and the pictures not
started), 2 for a usage error, 130 or 143 when stopped by Ctrl-C or SIGTERM.

Examples:
  tintara-batch --method-setup ki67.ini --targets random:150 --out results slides/*.jpg
  ls slides/*.jpg | tintara-batch --method-setup ki67.ini --out results --from -
  tintara-batch merge all.csv part1/summary.csv part2/summary.csv
  tintara-batch names --out results slides/*.jpg
  tintara-batch --method-setup ki67.ini --targets random:50 --field 1000 --out results scan.svs
  tintara-batch --method-setup ki67.ini --mpp 0.5 --annotate jpg --jobs 4 --out results scan.svs
)";
}

std::string batchMergeHelpText()
{
    // The merge help is a fixed raw string, printed as written, covering only the merge form of
    // the command line.
    return R"(Usage: tintara-batch merge OUT.csv IN.csv...
       tintara-batch merge --lock-timeout S OUT.csv IN.csv...

Joins the summary tables of separate runs: the rows of each IN table, in the order given, are
put into OUT as a run puts its rows. OUT keeps its rows of pictures no IN table names, a picture
named again replaces its row in place, and a new picture is added at the end. OUT is replaced in
one step, under the same lock a run takes (--lock-timeout as for a run); nothing is written when
OUT or an IN table cannot be read or is no summary table, which the message names with its line
(tables of earlier versions are read too, and written with today's columns; columns added by
hand are carried). A link OUT is followed to the file it names; OUT - is the standard output.

Exit status: 0 when OUT was written, 1 when it was not, 2 for a usage error.
)";
}

std::string batchNamesHelpText()
{
    // The names help is a fixed raw string. It covers the options that names mode accepts: --out,
    // --from, --lock-timeout and help.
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
