#pragma once
// Stain measurement in tintara-batch: the setup a run measures with, settled once from the
// sort-method setup file and the command line, and the measurement of each picture with it (its
// nuclei, found on the hematoxylin channel, and the stain amounts of its targets).
#include "core/analysis/batch_csv.h"
#include "core/analysis/batch_options.h"
#include "core/analysis/picture_stains.h"
#include "core/stain/stain_measurement.h"

#include <string>
#include <vector>

namespace tintara {

using BatchStains = StainRequest;

// The run's stain setup. Stains are measured when a stain option is given or the sort-method setup
// file holds a [STAINS] section. The setup starts from that section (else the defaults: H-DAB, a
// fixed white of 255, the nucleus mean, 0.2/0.4/0.6); --stains FILE takes FILE's section instead,
// --stains PRESET the preset's stains; --white, --compartment and --thresholds then replace what
// they name. False with the reason when a file or a value cannot be used.
bool SettleBatchStains(const BatchOptions& options, BatchStains& stains, std::string& error);
// The same from the sort-method setup file's bytes, read once by the caller; the bytes of the
// setup file --stains FILE names, read here, go to stainFileBytes.
bool SettleBatchStains(const BatchOptions& options, const std::string& methodBytes, BatchStains& stains,
                       std::string& error, std::string* stainFileBytes = nullptr);

// What a picture's nuclei measurement has to say, as lines for the error stream: its warnings (a
// wrong white with how to mend it in the batch).
std::vector<std::string> NucleiWarnings(const NucleiMeasurement& measurement);

// The stain cells of a summary row.
void FillStainSummary(const std::string& setCell, const StainSetup& setup, const StainScores& scores,
                      SummaryRow& row);

} // namespace tintara
