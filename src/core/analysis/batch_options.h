#pragma once
// What tintara-batch is asked to do: the options of its command line, parsed in
// io/batch/batch_command_line.h.
#include <optional>
#include <string>
#include <vector>

namespace tintara {

// CsvFile: one table of centres for every picture; CsvFolder: DIR/NAME.csv for picture NAME;
// Nuclei: the nuclei found on the hematoxylin channel.
enum class TargetSource { Detect, Random, CsvFile, CsvFolder, Nuclei };

struct BatchOptions {
    std::string methodSetup;              // sort-method setup file (required)
    TargetSource targets = TargetSource::Detect;
    int randomCount = 100;                // with TargetSource::Random
    std::string targetsCsv;               // the file (CsvFile) or the folder (CsvFolder)
    std::string detectSetup;              // auto-detect setup file; empty = the method setup file
    int diameter = 12;                    // 0..30
    bool diameterGiven = false;           // --diameter was given; else the setup file's diameter
    bool whiteBalance = false;
    int wbRed = 255, wbGreen = 255, wbBlue = 255;
    std::string outDir = "./tintara-results";
    std::string summaryPath;              // the summary table; empty = OUT/summary.csv, "-" = standard output
    double lockTimeout = -1;              // seconds to wait on a table's lock at most; negative = no limit
    std::string fromList;                 // a file naming pictures one per line; "-" = standard input
    std::string annotate;                 // "", "bmp", "jpg" or "gif"
    int jobs = 0;                         // pictures analysed at once; 0 = one per core
    // Whole slides are analysed field by field: fields of fieldWidth by fieldHeight pixels of
    // the slide's level, each skipped when more than tissueThreshold of it is near-white.
    int fieldWidth = 2000, fieldHeight = 2000;
    int level = 0;
    bool levelGiven = false;              // --level was given
    double mpp = 0;                       // --mpp: the level nearest these microns per pixel; 0 = not given
    double tissueThreshold = 0.98;
    // --pixel-size: micrometres per pixel of every picture (of a slide, of its full-resolution
    // level), in place of what the files record; 0 = what each file records, if anything.
    double pixelSize = 0;
    // --export: the files for other tools written beside the tables ("geojson", "napari").
    std::vector<std::string> exports;
    // Stain measurement, asked for by any of these options (or by a [STAINS] section in the
    // sort-method setup file): each left empty keeps what the setup gives.
    std::string stains;                   // a preset's name, "estimate", or a setup file with [STAINS]
    bool stainWhiteGiven = false;         // --white
    bool stainWhiteAuto = false;          // --white auto: estimated from each picture
    int stainWhiteRed = 255, stainWhiteGreen = 255, stainWhiteBlue = 255; // --white R,G,B
    std::string compartment;              // nucleus, nucleus_max, cell, cytoplasm or membrane
    std::vector<double> thresholds;       // --thresholds: three rising, or one
    bool quiet = false;
    bool json = false;                    // --json: the summary rows as JSON lines on the standard output
    bool report = false;                  // --report: the study page OUT/index.html
    bool overwrite = false;               // --overwrite: result files made read-only are replaced too
    std::vector<std::string> commandLine; // the program's name and its arguments, as run.json records them
    bool help = false;
    bool version = false;
    std::vector<std::string> pictures;

    // "tintara-batch names --out DIR PICTURE...": settles the pictures' output names in DIR
    // without analysing them (pictures, fromList and outDir as for a run).
    bool names = false;

    // "tintara-batch merge OUT IN...": joins summary tables instead of analysing.
    bool merge = false;
    std::string mergeOutput;
    std::vector<std::string> mergeInputs;
};

struct BatchParse {
    std::optional<BatchOptions> options; // empty on a usage error
    std::string error;                   // what was wrong, for a usage error
};

// Whether an option of the command line asks for stain measurement.
bool StainOptionGiven(const BatchOptions& options);

} // namespace tintara
