#include "core/analysis/batch_options.h"

#include <cctype>
#include <cstdlib>

namespace tintara {

namespace {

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

bool parseRgb(const std::string& text, int& r, int& g, int& b)
{
    int* parts[3] = {&r, &g, &b};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',', start);
        if ((i < 2) != (comma != std::string::npos))
            return false;
        const std::string part = text.substr(start, i < 2 ? comma - start : std::string::npos);
        if (!parseInt(part, *parts[i]) || *parts[i] < 0 || *parts[i] > 255)
            return false;
        start = comma + 1;
    }
    return true;
}

BatchParse usage(const std::string& message) { return BatchParse{std::nullopt, message}; }

} // namespace

BatchParse parseBatchArguments(const std::vector<std::string>& args)
{
    BatchOptions o;
    bool onlyPictures = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyPictures || a.empty() || a[0] != '-' || a == "-") {
            o.pictures.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPictures = true;
            continue;
        }
        std::string name = a;
        std::string value;
        bool hasValue = false;
        if (const size_t eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        auto take = [&](std::string& out) -> bool {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--jobs" || name == "-j") {
            std::string n;
            if (!take(n) || !parseInt(n, o.jobs) || o.jobs < 1)
                return usage("--jobs needs a whole number of at least 1");
        } else if (name == "--quiet" || name == "-q") {
            o.quiet = true;
        } else if (name == "--method-setup") {
            if (!take(o.methodSetup) || o.methodSetup.empty())
                return usage("--method-setup needs a file");
        } else if (name == "--detect-setup") {
            if (!take(o.detectSetup) || o.detectSetup.empty())
                return usage("--detect-setup needs a file");
        } else if (name == "--targets") {
            std::string t;
            if (!take(t))
                return usage("--targets needs detect, random[:N] or a CSV file");
            if (t == "detect") {
                o.targets = TargetSource::Detect;
            } else if (t == "random" || t.rfind("random:", 0) == 0) {
                o.targets = TargetSource::Random;
                if (t.size() > 6 && (!parseInt(t.substr(7), o.randomCount) || o.randomCount < 1))
                    return usage("--targets random:N needs a whole number N of at least 1");
            } else if (!t.empty()) {
                o.targets = TargetSource::CsvFile;
                o.targetsCsv = t;
            } else {
                return usage("--targets needs detect, random[:N] or a CSV file");
            }
        } else if (name == "--diameter") {
            std::string d;
            if (!take(d) || !parseInt(d, o.diameter) || o.diameter < 0 || o.diameter > 30)
                return usage("--diameter needs a whole number from 0 to 30");
            o.diameterGiven = true;
        } else if (name == "--wb") {
            std::string rgb;
            if (!take(rgb) || !parseRgb(rgb, o.wbRed, o.wbGreen, o.wbBlue))
                return usage("--wb needs R,G,B with each value from 0 to 255");
            o.whiteBalance = true;
        } else if (name == "--out") {
            if (!take(o.outDir) || o.outDir.empty())
                return usage("--out needs a folder");
        } else if (name == "--annotate") {
            if (!take(o.annotate) || (o.annotate != "bmp" && o.annotate != "jpg" && o.annotate != "gif" &&
                                      o.annotate != "png" && o.annotate != "tif"))
                return usage("--annotate needs bmp, jpg, gif, png or tif");
        } else {
            return usage("unknown option " + name);
        }
    }
    if (o.help || o.version)
        return BatchParse{o, {}};
    if (o.methodSetup.empty())
        return usage("--method-setup is required");
    if (o.pictures.empty())
        return usage("no picture given");
    return BatchParse{o, {}};
}

std::string batchHelpText()
{
    return R"(Usage: tintara-batch --method-setup FILE [options] PICTURE...

Runs Tintara's analysis over every PICTURE (BMP, JPEG, GIF, ICO, PNG, TIFF or WMF) with the sort
method, readers, balance border and score settings of a sort-method setup file saved by the Sort
methods window, and writes the same result files Tintara writes. PNG and TIFF pictures may have 8
or 16 bits per channel (TIFF also tiled, LZW or Deflate compressed); a 16-bit value v is taken
as v * 255 / 65535 rounded to the nearest 8-bit value. A picture is refused, with its size and
the limit named, only when the memory it needs (about 4 bytes per pixel) is not free.

Options:
  --method-setup FILE   sort-method setup file (sections TARGET, BORDER, COLOR). Required.
                        The method is the one the file names.
  --targets SOURCE      where the targets come from (default: detect):
                          detect      object detection on the whole picture, as the auto-detect
                                      window runs it with the settings of --detect-setup;
                                      a target at each result
                          random[:N]  the random grid pattern of N targets (default 100)
                          FILE.csv    one "x,y" line per target, in picture pixels
                        Whatever the source, at most 238 targets are placed on a picture, as
                        in Tintara: objects, grid points and lines beyond the 238th are left
                        out, with a warning on the error stream.
  --detect-setup FILE   auto-detect setup file (section AUTODETECT, as the detection window
                        saves it). Default: the method setup file, since one file can hold
                        both; detection stops with an error when the file has no such section.
  --diameter D          target diameter in pixels, 0 to 30 (default: the diameter the
                        sort-method setup file was saved with, 12 where it has none).
  --wb R,G,B            correct every picture with this white first, as white balance does.
  --out DIR             output folder (default ./tintara-results), created when missing.
  --annotate bmp|jpg|gif|png|tif
                        also write NAME.annotated.EXT, the picture with target numbers,
                        type marks and score box, as "Save result file" writes it (a TIFF
                        is LZW-compressed; PNG and TIFF keep every pixel, as BMP does).
  -j, --jobs N          analyse N pictures at once (default: one per processor core). The
                        result files and the summary are the same, byte for byte, for every N.
  -q, --quiet           no progress lines on the error stream (errors and warnings are still
                        written).
  -h, --help            this text.
  --version             the program's version.

Progress goes to the error stream: "picture K of N: NAME" as each picture is started, with the
time taken so far and an estimate of the time left, and a closing line with the number of
pictures analysed and failed and the time the run took.

For every picture NAME the output folder gets:
  NAME.results.txt      the calculation's "results.txt", byte for byte
  NAME.histosc.txt      the calculation's "histosc.txt", byte for byte
  NAME.html             the report ("HSL_RGB.htm")
  NAME.targets.csv      id,x,y,colour,R,G,B,H,S,L,types - one row per target in target order;
                        types lists the types 1..6 that counted the target, separated by ";",
                        or 7 when none did
and the folder gets summary.csv with one row per picture, in the order the pictures were given:
  file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,error
(numbers as the result files show them, without "%"; error is empty on success). The table is
brought up to date as each picture finishes, so it always describes the files beside it; rows
of earlier runs (or of another run into the same folder at the same time) are kept, and a
picture analysed again replaces its row. File names beginning with =, +, - or @ are written
with a leading "'", so a spreadsheet shows them as text.

No output file is ever left half-written. Ctrl-C (or SIGTERM) stops the run after the picture
in hand; a second one stops it at once, removing the temporary files.

Exit status: 0 when every picture was analysed, 1 when any failed (each failure is named on the
error stream, the other pictures are still analysed and listed), 2 for a usage error, 130 or
143 when stopped by Ctrl-C or SIGTERM.

Example:
  tintara-batch --method-setup ki67.ini --targets random:150 --out results slides/*.jpg
)";
}

} // namespace tintara
