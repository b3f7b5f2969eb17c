/*
 * Settles the stain setup a batch run measures with, and supplies two small helpers for each
 * picture's nuclei warnings and its summary stain cells. SettleBatchStains starts from the
 * sort-method setup file's [STAINS] section, if there is one. The command line then overrides it
 * in a fixed order: first --stains (estimate, a preset, or another setup file's section), then
 * --white, --compartment and --thresholds. The combined setup is checked once at the end.
 * Measurement is turned on only when a section or a stain option asks for it and that check
 * passes.
 */
#include "core/analysis/batch_stains.h"

#include "core/base/ini_profile.h"
#include "core/base/kept_file.h"
#include "core/stain/stain_estimate.h"
#include "core/stain/stain_setup_file.h"
#include "core/stain/stain_tables.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tintara {

namespace {

// Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative values.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A message of the stain setup read as a clause after the file's name ("The setup file has no
// [STAINS] section." stays a sentence of its own).
std::string fileError(const std::string& path, const std::string& error) { return path + ": " + error; }

} // namespace

bool SettleBatchStains(const BatchOptions& options, BatchStains& stains, std::string& error)
{
    // An unreadable method setup file is taken as empty text, so only the command-line options can
    // ask for stains then.
    return SettleBatchStains(options, ReadKeptFile(options.methodSetup).value_or(std::string()), stains, error);
}

bool SettleBatchStains(const BatchOptions& options, const std::string& methodBytes, BatchStains& stains,
                       std::string& error, std::string* stainFileBytes)
{
    // Reset first, so every false return and the early true return leave measurement off, with
    // nothing kept from an earlier call.
    stains = {};
    StainSetup setup;
    bool inMethodFile = false;
    {
        const IniDocument document = IniDocument::parse(methodBytes);
        if (HasStainSection(document)) {
            if (!ReadStainSetup(document, setup, error)) {
                error = fileError(options.methodSetup, error);
                return false;
            }
            inMethodFile = true;
        }
    }
    // Neither the method file nor any option asks for stains: success with stains.on still false.
    if (!inMethodFile && !StainOptionGiven(options))
        return true;

    const std::string& given = options.stains;
    // Matched in any case, so "Estimate" works too; the setup itself stays as the method file or
    // the defaults give it.
    if (lower(given) == "estimate") {
        stains.estimate = true;
    } else if (const std::optional<StainSet> preset = FindStainPreset(given); preset && !given.empty()) {
        setup.set = *preset;
    } else if (!given.empty()) {
        const std::optional<std::string> bytes = ReadKeptFile(given);
        if (!bytes) {
            error = "--stains " + given + " is no preset (H-DAB, H-E, H-E-DAB), not estimate, and no readable "
                    "setup file";
            return false;
        }
        // The file's bytes reach the caller before its section is checked, so they are handed over
        // even when the checks below fail.
        if (stainFileBytes)
            *stainFileBytes = *bytes;
        const IniDocument document = IniDocument::parse(*bytes);
        if (!HasStainSection(document)) {
            error = "the setup file " + given + " holds no [" + kStainsSection + "] section";
            return false;
        }
        if (!ReadStainSetup(document, setup, error)) {
            error = fileError(given, error);
            return false;
        }
    }
    // --white auto only switches estimation on; a given R,G,B switches it off and replaces the
    // fixed white.
    if (options.stainWhiteGiven) {
        setup.estimateWhite = options.stainWhiteAuto;
        if (!options.stainWhiteAuto)
            setup.white = {static_cast<double>(options.stainWhiteRed), static_cast<double>(options.stainWhiteGreen),
                           static_cast<double>(options.stainWhiteBlue)};
    }
    if (!options.compartment.empty()) {
        const std::optional<StainCompartment> compartment = CompartmentOfName(options.compartment);
        if (!compartment) {
            error = "--compartment needs nucleus, nucleus_max, cell, cytoplasm or membrane";
            return false;
        }
        setup.compartment = *compartment;
    }
    // The thresholds replace the setup's whole list, whether one value or three.
    if (!options.thresholds.empty())
        setup.thresholds.values = options.thresholds;
    // Checked after every override, so a bad value from any source fails here. stains.on is set
    // only after this check passes.
    if (!CheckStainSetup(setup, error))
        return false;
    stains.on = true;
    stains.setup = setup;
    return true;
}

std::vector<std::string> NucleiWarnings(const NucleiMeasurement& measurement)
{
    std::vector<std::string> lines = measurement.warnings;
    // The hint rides on the last warning line; a wrong white with no warning lines adds nothing.
    if (measurement.wrongWhite && !lines.empty())
        lines.back() += "; --white auto measures each picture against its own glass";
    return lines;
}

void FillStainSummary(const std::string& setCell, const StainSetup& setup, const StainScores& scores,
                      SummaryRow& row)
{
    row.stain = SummaryStainCells(setCell, setup.compartment, scores);
}

bool StainOptionGiven(const BatchOptions& o)
{
    // Nuclei as the target source counts as a stain option, because the nuclei are found on the
    // hematoxylin channel.
    return !o.stains.empty() || o.stainWhiteGiven || !o.compartment.empty() || !o.thresholds.empty() ||
           o.targets == TargetSource::Nuclei;
}

} // namespace tintara
