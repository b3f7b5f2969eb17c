#pragma once
// The result of a calculation as the user keeps it: each type's percentage of the classified
// targets, the positive share and the weighted score, and the two text files "results.txt" and
// "histosc.txt" in the temporary folder (lines end in CR LF).
#include "core/program/app_state.h"

#include <array>
#include <string>

namespace tintara {

struct ResultInput {
    std::array<long long, 6> counts{};   // types 1..6
    // A type not shown leaves its cell empty (a slide where no field shows the type).
    std::array<bool, 6> shown{true, true, true, true, true, true};
    long long unclassified = 0;
    long long difference = 0;            // as CalculationResult::difference
    long long classified = 0;            // the "Calculate" total: the types whose marks are shown
    long long allTargets = 0;            // the number of targets on the picture
    std::array<std::string, 6> signs;    // "+" or "-" per type
    std::array<std::string, 6> weights;  // weight text per type
};

struct ResultTexts {
    std::array<float, 6> percentages{};  // rounded to 1 decimal, single precision
    double positive = 0;
    double score = 0;
    long long positiveShown = 0;         // the positive share as "histosc.txt" shows it, percent
    long long scoreShown = 0;            // the score as "histosc.txt" shows it
    std::string results;                 // text of "results.txt"
    std::string histoscore;              // text of "histosc.txt"
};

ResultTexts ComputeResult(const ResultInput& in);

inline constexpr const char* kResultsFileName = "results.txt";
inline constexpr const char* kHistoscoreFileName = "histosc.txt";

// Computes the result and returns its texts; where the state writes working files, it also
// replaces both files in the temporary folder (each atomically). A file that cannot be written is
// reported as ("frmCalculate", "BuildResult"); the texts are returned for the window either way.
ResultTexts MakeResultTexts(const ResultInput& in, const AppState& state);

} // namespace tintara
