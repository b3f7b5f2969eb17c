#pragma once
// Stain measurement in tintara-batch: the setup a run measures with, settled once from the
// sort-method setup file and the command line, and the measurement of each picture with it (its
// nuclei, found on the hematoxylin channel, and the stain amounts of its targets).
#include "core/analysis/batch_csv.h"
#include "core/analysis/batch_options.h"
#include "core/stain/stain_measurement.h"

#include <string>
#include <vector>

namespace tintara {

struct BatchStains {
    bool on = false;        // stains are measured
    bool estimate = false;  // the vectors are estimated from each picture, starting from setup.set
    StainSetup setup;
};

// The run's stain setup. Stains are measured when a stain option is given or the sort-method setup
// file holds a [STAINS] section. The setup starts from that section (else the defaults: H-DAB, a
// fixed white of 255, the nucleus mean, 0.2/0.4/0.6); --stains FILE takes FILE's section instead,
// --stains PRESET the preset's stains; --white, --compartment and --thresholds then replace what
// they name. False with the reason when a file or a value cannot be used.
bool SettleBatchStains(const BatchOptions& options, BatchStains& stains, std::string& error);

// What the stain_set cell names for a set measured as given.
std::string StainSetCell(const StainSet& set);

// One picture's setup: with --stains estimate, the vectors estimated from the picture (the
// starting set kept, with a note, when they cannot be); with --white auto, the picture's white.
// The white is then fixed, so the nuclei and the targets are measured against the same one.
struct PictureStainSetup {
    StainSetup setup;
    StainSet findWith;              // the set nuclei are found with: the run's, estimated or not
    std::string setCell;            // the stain_set cell of the picture's row
    std::vector<std::string> notes; // for the error stream
};
PictureStainSetup SettlePictureStains(const PictureView& picture, const BatchStains& stains);

// The first nuclei, as many as may become targets, as target centres.
std::vector<TargetCentre> NucleusTargetCentres(const NucleiMeasurement& measurement);

// Adds to each target row its stain cells (one optical density per row of the stain matrix and
// the tier): those of the nucleus it stands on, among nuclei (when given), as the nuclei table
// gives them; else measured on the circle its colour was sampled from. False with the reason.
bool AddTargetStains(const PictureView& picture, const StainSetup& setup, std::vector<TargetRow>& rows,
                     std::string& error, const NucleiMeasurement* nuclei = nullptr);

// The column names of those cells.
std::vector<std::string> TargetStainHeader(const StainSetup& setup);

// The stain_set cell of a picture whose nuclei were measured: the set's, with "; sizes in pixels"
// when the picture gave no pixel size and the sizes were taken at the nominal one.
std::string StainSetCellOf(const std::string& setCell, const NucleiMeasurement& measurement);
inline constexpr const char* kSizesInPixelsCell = "; sizes in pixels";

// What a picture's nuclei measurement has to say, as lines for the error stream: its warnings (a
// wrong white with how to mend it in the batch).
std::vector<std::string> NucleiWarnings(const NucleiMeasurement& measurement);

// The stain cells of a summary row.
void FillStainSummary(const std::string& setCell, const StainSetup& setup, const StainScores& scores,
                      SummaryRow& row);

} // namespace tintara
