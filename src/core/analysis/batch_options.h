#pragma once
// Command line of tintara-batch.
#include <optional>
#include <string>
#include <vector>

namespace tintara {

enum class TargetSource { Detect, Random, CsvFile };

struct BatchOptions {
    std::string methodSetup;              // sort-method setup file (required)
    TargetSource targets = TargetSource::Detect;
    int randomCount = 100;                // with TargetSource::Random
    std::string targetsCsv;               // with TargetSource::CsvFile
    std::string detectSetup;              // auto-detect setup file; empty = the method setup file
    int diameter = 12;                    // 0..30
    bool diameterGiven = false;           // --diameter was given; else the setup file's diameter
    bool whiteBalance = false;
    int wbRed = 255, wbGreen = 255, wbBlue = 255;
    std::string outDir = "./tintara-results";
    std::string annotate;                 // "", "bmp", "jpg" or "gif"
    int jobs = 0;                         // pictures analysed at once; 0 = one per core
    bool quiet = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> pictures;
};

struct BatchParse {
    std::optional<BatchOptions> options; // empty on a usage error
    std::string error;                   // what was wrong, for a usage error
};

BatchParse parseBatchArguments(const std::vector<std::string>& args);

// The text of --help.
std::string batchHelpText();

} // namespace tintara
