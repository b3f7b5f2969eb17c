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
    stains = {};
    StainSetup setup;
    bool inMethodFile = false;
    if (const std::optional<std::string> bytes = ReadKeptFile(options.methodSetup)) {
        const IniDocument document = IniDocument::parse(*bytes);
        if (HasStainSection(document)) {
            if (!ReadStainSetup(document, setup, error)) {
                error = fileError(options.methodSetup, error);
                return false;
            }
            inMethodFile = true;
        }
    }
    if (!inMethodFile && !StainOptionGiven(options))
        return true;

    const std::string& given = options.stains;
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
    if (!options.thresholds.empty())
        setup.thresholds.values = options.thresholds;
    if (!CheckStainSetup(setup, error))
        return false;
    stains.on = true;
    stains.setup = setup;
    return true;
}

std::string StainSetCell(const StainSet& set)
{
    if (!set.name.empty())
        return set.name;
    std::string names;
    for (const Stain& s : set.stains)
        names += (names.empty() ? "" : "/") + s.name;
    return names;
}

PictureStainSetup SettlePictureStains(const PictureView& picture, const BatchStains& stains)
{
    PictureStainSetup out;
    out.setup = stains.setup;
    out.setup.white = WhiteFor(picture, stains.setup);
    out.setup.estimateWhite = false;
    out.findWith = stains.setup.set;
    out.setCell = StainSetCell(stains.setup.set);
    if (!stains.estimate)
        return out;
    StainEstimate estimate;
    std::string why;
    if (!EstimateStains(picture, std::nullopt, out.setup.white, stains.setup.set, estimate, why)) {
        if (!why.empty() && why.back() == '.')
            why.pop_back();
        out.notes.push_back("the stains could not be estimated (" + why + "); " + out.setCell + " was used");
        return out;
    }
    out.setup.set = estimate.set;
    // The row names the vectors measured with, normalised, so that the picture can be measured
    // again with them.
    out.setCell = "estimate:";
    for (size_t k = 0; k < estimate.set.stains.size(); ++k) {
        const Stain& s = estimate.set.stains[k];
        const StainVector v = Normalised(s.vector);
        out.setCell += (k ? "; " : " ") + s.name + " " + FixedNumber(v[0], 4) + " " + FixedNumber(v[1], 4) + " " +
                       FixedNumber(v[2], 4);
    }
    for (const std::string& warning : estimate.warnings)
        out.notes.push_back(warning);
    for (const std::string& note : estimate.notes)
        out.notes.push_back(note);
    return out;
}

std::string StainSetCellOf(const std::string& setCell, const NucleiMeasurement& measurement)
{
    return measurement.sizeNote.empty() ? setCell : setCell + kSizesInPixelsCell;
}

std::vector<std::string> NucleiWarnings(const NucleiMeasurement& measurement)
{
    std::vector<std::string> lines = measurement.warnings;
    if (measurement.wrongWhite && !lines.empty())
        lines.back() += "; --white auto measures each picture against its own glass";
    return lines;
}

std::vector<TargetCentre> NucleusTargetCentres(const NucleiMeasurement& measurement)
{
    std::vector<TargetCentre> centres;
    const int count = NucleusTargetCount(static_cast<int>(measurement.nuclei.size()));
    for (int k = 0; k < count; ++k)
        centres.push_back({measurement.nuclei[static_cast<size_t>(k)].x, measurement.nuclei[static_cast<size_t>(k)].y});
    return centres;
}

bool AddTargetStains(const PictureView& picture, const StainSetup& setup, std::vector<TargetRow>& rows,
                     std::string& error, const NucleiMeasurement* nuclei)
{
    std::vector<TargetCircle> circles;
    for (const TargetRow& r : rows)
        circles.push_back({r.top, r.left, static_cast<int>(r.size)});
    const TargetsMeasurement m = MeasureTargets(picture, circles, setup, nuclei);
    if (!m.ok) {
        error = m.error;
        return false;
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::vector<std::string> cells = TargetStainCells(m.targets[k], m.tiers[k]);
        rows[k].extra.insert(rows[k].extra.end(), cells.begin(), cells.end());
    }
    return true;
}

std::vector<std::string> TargetStainHeader(const StainSetup& setup)
{
    StainMatrix matrix;
    std::string error;
    if (!MakeStainMatrix(setup.set, matrix, error))
        return {};
    return TargetStainColumns(matrix);
}

void FillStainSummary(const std::string& setCell, const StainSetup& setup, const StainScores& scores,
                      SummaryRow& row)
{
    row.stain = SummaryStainCells(setCell, setup.compartment, scores);
}

bool StainOptionGiven(const BatchOptions& o)
{
    return !o.stains.empty() || o.stainWhiteGiven || !o.compartment.empty() || !o.thresholds.empty() ||
           o.targets == TargetSource::Nuclei;
}

} // namespace tintara
