#pragma once
// The stains of one picture as an analysis measures them: the setup asked for, settled on the
// picture (its white, its estimated vectors), the targets its nuclei give, and the stain cells of
// its targets. Both programs measure with these; what a program asks for is its own affair.
#include "core/analysis/batch_analysis.h"
#include "core/stain/stain_measurement.h"
#include "core/stain/picture_view.h"

#include <string>
#include <vector>

namespace tintara {

// The stains an analysis is asked to measure.
struct StainRequest {
    bool on = false;        // stains are measured
    bool estimate = false;  // the vectors are estimated from each picture, starting from setup.set
    StainSetup setup;
};

// What the stain_set cell names for a set measured as given.
std::string StainSetCell(const StainSet& set);

// One picture's setup: with estimate, the vectors estimated from the picture (the starting set
// kept, with a note, when they cannot be); with an estimated white, the picture's white. The white
// is then fixed, so the nuclei and the targets are measured against the same one.
struct PictureStainSetup {
    StainSetup setup;
    StainSet findWith;              // the set nuclei are found with: the one asked for, estimated or not
    std::string setCell;            // the stain_set cell of the picture's row
    std::vector<std::string> notes; // what the user is told
};
PictureStainSetup SettlePictureStains(const PictureView& picture, const StainRequest& stains);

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

} // namespace tintara
