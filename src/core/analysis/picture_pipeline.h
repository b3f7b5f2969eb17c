#pragma once
// The analysis of one picture, or of one field of a whole slide, from its pixels to its numbers:
// white balance, stain measurement, targets from their source, sorting and counting, the stain
// amounts of the targets and the nuclei, and a marker's score card. It writes no file and shows
// nothing: the desktop and tintara-batch both call it, and keep or show what it returns.
#include "core/analysis/batch_analysis.h"
#include "core/analysis/picture_stains.h"
#include "core/picture/paint_surface.h"
#include "core/picture/pixel_source.h"
#include "core/scores/score_card.h"
#include "core/stain/picture_view.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tintara {

// One picture's pixels, seen as each step reads them; all three look at the same memory, so the
// white balance painted on surface is what the later steps read.
struct PipelinePixels {
    const PixelSource* source = nullptr; // what the targets are sampled from
    PictureView view;                    // what the stains are measured on
    PaintSurface* surface = nullptr;     // where the white balance paints (needed only with one)
};

// Where the targets come from.
enum class PipelineTargets {
    Given,  // centres: read from a file, or placed by hand
    Random, // the random grid of randomCount targets
    Detect, // the objects detect() finds
    Nuclei, // the nuclei the stain measurement finds (stains must be measured)
};

// The nuclei of a field of a slide, measured before its field was cut (on a read with a margin
// around it, so the nuclei on its edge are whole), with the setup they were measured with; the
// field's white balance is then done too.
struct MeasuredStains {
    PictureStainSetup settled;
    NucleiMeasurement nuclei; // placed on the slide's level, not on the field
    double left = 0, top = 0; // where the field lies on that level
};

struct PipelineInput {
    PipelinePixels pixels;
    std::optional<ColorValue> white; // the white to balance to; none leaves the pixels as they are
    StainRequest stains;
    double micronsPerPixel = 0; // the picture's pixel size, 0 when unknown
    const MeasuredStains* measured = nullptr; // a field's stains, measured already (white balance done)

    PipelineTargets targets = PipelineTargets::Given;
    std::vector<TargetCentre> centres; // Given
    int randomCount = 0;               // Random
    // Detect: the centres of the objects found on the picture as the white balance left it (the
    // detection's working picture is drawn outside the core); an error text, empty on success.
    std::function<std::string(std::vector<TargetCentre>&)> detect;

    const SortSetup* setup = nullptr;
    int diameter = 12;
    // A picture on which no target is placed is not sorted, and noTargets is set (a field of a
    // slide without nuclei); without it the calculation says why it fails.
    bool allowNoTargets = false;

    // The included area (regions drawn or read); empty includes everything. The score card keeps
    // to it.
    IncludedArea included;
    // A marker to score the nuclei with (stains must be measured): the result's score card.
    std::optional<ScoreCardSettings> marker;
};

// The numbers of the summary: the counts, shares, positive share and score of the calculation.
struct CountNumbers {
    // False where nothing was sorted (stains measured without a colour-type setup): only targets
    // holds a number, and every colour-type column stays empty.
    bool sorted = true;
    long long targets = 0;
    std::array<long long, 6> counts{};
    std::array<bool, 6> shown{true, true, true, true, true, true};
    long long unclassified = 0;
    long long countedTwice = 0;             // counts beyond one per target
    std::array<float, 6> percentages{};     // of the classified, rounded to one decimal
    long long positive = 0;                 // percent, as histosc.txt shows it
    long long score = 0;                    // as histosc.txt shows it
};

struct PipelineResult {
    bool ok = false;
    std::string error; // why it failed, in words
    bool noTargets = false; // with allowNoTargets: nothing was placed, so nothing was sorted

    std::unique_ptr<PictureAnalysis> analysis; // the calculation, its texts and its target rows
    CountNumbers numbers;
    size_t centresFound = 0; // the centres the target source gave
    int unplacedCentres = 0; // of them, those beyond the target limit

    // With stains: the setup measured with, the nuclei, and the targets' stain columns (their
    // cells are in the target rows).
    bool stainsMeasured = false;
    PictureStainSetup stains;
    NucleiMeasurement nuclei;
    std::vector<std::string> stainColumns;
    std::optional<ScoreCard> scoreCard;

    const std::vector<TargetRow>& rows() const;
};

PipelineResult RunPicturePipeline(const PipelineInput& input);

// The numbers of a calculation's counts and their result (as ComputeResult makes it).
CountNumbers CountNumbersOf(const ResultInput& in, const ResultTexts& result);

} // namespace tintara
