/*
 * Runs one picture or slide field through the analysis in a fixed order: white balance in place,
 * stain measurement (or a field's nuclei measured earlier), target centres from their source,
 * sorting and counting, then the targets' stain columns and a marker's score card. A failing step
 * writes its reason into the result's error and returns early, leaving ok false. The order
 * matters: the Nuclei target source needs stains measured first, and the stain columns need the
 * sorted target rows.
 */
#include "core/analysis/picture_pipeline.h"

#include "core/scores/scored_nuclei.h"
#include "core/targets/random_targets.h"
#include "core/whitebalance/white_balance.h"

namespace tintara {

namespace {

// The stains of a picture measured where it is: the setup settled on the picture, then its nuclei
// found and measured. False with the reason when no nucleus could be measured.
bool measureStains(const PipelineInput& in, PipelineResult& out)
{
    out.stainsMeasured = true;
    if (in.measured) {
        // A field measured earlier keeps its settled setup and its nuclei as given, on the slide's
        // level; nothing is measured again here.
        out.stains = in.measured->settled;
        out.nuclei = in.measured->nuclei;
        return true;
    }
    out.stains = SettlePictureStains(in.pixels.view, in.stains);
    out.nuclei = MeasureNuclei(in.pixels.view, out.stains.setup, in.micronsPerPixel, &out.stains.findWith);
    if (!out.nuclei.ok)
        out.error = out.nuclei.error;
    return out.nuclei.ok;
}

// The centres the target source gives; an error text, empty on success.
std::string placeCentres(const PipelineInput& in, const PipelineResult& out, std::vector<TargetCentre>& centres)
{
    switch (in.targets) {
    case PipelineTargets::Given:
        centres = in.centres;
        return {};
    case PipelineTargets::Nuclei:
        if (!out.stainsMeasured)
            return "the nuclei cannot become targets: no stains are measured";
        centres = NucleusTargetCentres(out.nuclei);
        return {};
    // Appends grid points over the source's full width and height; centres arrives empty from
    // RunPicturePipeline.
    case PipelineTargets::Random:
        for (const GridPoint& p :
             RandomTargetPositions(in.pixels.source->width(), in.pixels.source->height(), in.randomCount))
            centres.push_back({p.x, p.y});
        return {};
    case PipelineTargets::Detect:
        // A missing detect callback is an error, not an empty set of targets.
        return in.detect ? in.detect(centres) : "no detection is given to find the targets";
    }
    return {};
}

ResultInput resultInputOf(const PictureAnalysis& analysis)
{
    ResultInput in;
    // Only the six colour types are copied; the unclassified count sits at kUnclassifiedIndex of
    // the same array.
    for (size_t i = 0; i < 6; ++i)
        in.counts[i] = analysis.calculation.counts[i];
    in.unclassified = analysis.calculation.counts[kUnclassifiedIndex];
    in.difference = analysis.calculation.difference;
    in.allTargets = analysis.session().lastInput().liveTargets;
    return in;
}

} // namespace

const std::vector<TargetRow>& PipelineResult::rows() const
{
    // Gives callers a valid empty list when no analysis was made (a failure or noTargets).
    static const std::vector<TargetRow> none;
    return analysis ? analysis->rows : none;
}

CountNumbers CountNumbersOf(const ResultInput& in, const ResultTexts& result)
{
    CountNumbers n;
    n.targets = in.allTargets;
    n.counts = in.counts;
    n.shown = in.shown;
    n.unclassified = in.unclassified;
    // A negative difference means more counts than targets: a difference of -3 gives countedTwice
    // 3, and a positive one gives 0.
    n.countedTwice = in.difference < 0 ? -in.difference : 0;
    n.percentages = result.percentages;
    n.positive = result.positiveShown;
    n.score = result.scoreShown;
    return n;
}

PipelineResult RunPicturePipeline(const PipelineInput& in)
{
    PipelineResult out;
    // Skipped for a measured field, whose white balance is already done, and when there is no
    // surface to paint on.
    if (in.white && !in.measured && in.pixels.surface)
        // Each pixel is read before it is written, so the picture is corrected in place.
        CorrectPicture(*in.pixels.source, *in.pixels.surface, ComputeShifts(*in.white));
    if ((in.stains.on || in.measured) && !measureStains(in, out))
        return out;

    std::vector<TargetCentre> centres;
    out.error = placeCentres(in, out, centres);
    if (!out.error.empty())
        return out;
    out.centresFound = centres.size();
    // A result that is ok but has no analysis, so rows() is empty.
    if (in.allowNoTargets && centres.empty()) {
        out.noTargets = true;
        out.ok = true;
        return out;
    }

    out.analysis = std::make_unique<PictureAnalysis>();
    PictureAnalysis& analysis = *out.analysis;
    AnalysePicture(*in.pixels.source, centres, in.diameter, *in.setup, analysis);
    out.unplacedCentres = analysis.unplacedCentres;
    if (!analysis.ok) {
        out.error = analysis.error;
        return out;
    }
    // Without sorting only the number of target rows is known.
    if (analysis.typeless) {
        out.numbers.sorted = false;
        out.numbers.targets = static_cast<long long>(analysis.rows.size());
    } else {
        out.numbers = CountNumbersOf(resultInputOf(analysis), analysis.result);
    }
    if (out.stainsMeasured) {
        out.stainColumns = TargetStainHeader(out.stains.setup);
        // Targets on nuclei take their nuclei's measurement; a field's nuclei are moved onto it.
        NucleiMeasurement onField;
        if (in.measured) {
            onField = out.nuclei;
            // Moves nuclei from the slide's level onto the field: a nucleus at x 1050 on a field
            // with left 1000 lands at 50; out.nuclei keeps slide coordinates.
            for (NucleusValues& v : onField.nuclei) {
                v.x -= in.measured->left;
                v.y -= in.measured->top;
            }
        }
        if (!AddTargetStains(in.pixels.view, out.stains.setup, analysis.rows, out.error,
                             in.measured ? &onField : &out.nuclei))
            return out;
        if (in.marker)
            out.scoreCard = MakeScoreCard(ScoredNucleiOf(out.nuclei), *in.marker, in.included);
    }
    out.ok = true;
    return out;
}

} // namespace tintara
