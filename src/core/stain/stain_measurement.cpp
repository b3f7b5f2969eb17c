#include "core/stain/stain_measurement.h"

#include "core/base/numbers.h"
#include "core/program/app_state.h"
#include "core/stain/nucleus_channel.h"
#include "core/stain/stain_amounts.h"
#include "core/stain/stain_tables.h"
#include "core/stain/stain_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tintara {

namespace {

// The flooding and the labels index pixels with 32 bits, so fields stay below this.
constexpr long long kMaxPixelsAtOnce = 1LL << 31;
// Finding nuclei takes about 60 bytes per pixel; a picture larger than this is done in fields.
constexpr long long kMaxPixelsWhole = 16LL * 1024 * 1024;
constexpr int kInternalFieldSize = 2048;

static_assert(kMaxNucleusTargets == kMaxTargets, "nuclei become targets up to the targets' own limit");

bool prepare(const StainSetup& setup, double micronsPerPixel, NucleiMeasurement& m, NucleusSettings& pixels)
{
    if (!CheckStainSetup(setup, m.error) || !MakeStainMatrix(setup.set, m.matrix, m.error) ||
        !InPixels(setup.nuclei, micronsPerPixel, pixels, m.error, &m.sizeNote) || !StainStepsLoad(m.error))
        return false;
    m.micronsPerPixel = micronsPerPixel > 0 && std::isfinite(micronsPerPixel) ? micronsPerPixel : 0;
    return true;
}

// Glass: the white a picture's counts give, where it is bright and common enough to be glass.
constexpr double kLeastGlass = 150;
constexpr double kGlassShare = 0.02;
constexpr int kGlassReach = 6;
// A white that puts this much of the scored stain on the glass itself is said to be wrong.
constexpr double kWrongWhiteAmount = 0.05;

std::optional<StainWhite> glassOf(const ChannelCounts& counts)
{
    const StainWhite white = WhiteOfCounts(counts);
    const double channels[3] = {white.red, white.green, white.blue};
    for (size_t c = 0; c < 3; ++c) {
        if (channels[c] < kLeastGlass)
            return std::nullopt;
        long long all = 0, near = 0;
        for (int v = 0; v < 256; ++v) {
            const long long n = counts[c][static_cast<size_t>(v)];
            all += n;
            if (std::abs(v - static_cast<int>(channels[c])) <= kGlassReach)
                near += n;
        }
        if (all == 0 || static_cast<double>(near) < kGlassShare * static_cast<double>(all))
            return std::nullopt;
    }
    return white;
}

std::string whiteText(const StainWhite& w)
{
    return formatReal(w.red) + "," + formatReal(w.green) + "," + formatReal(w.blue);
}

// What to say when the glass of the picture, measured against the white used, holds enough of the
// scored stain to shift every amount of it; nothing otherwise.
std::optional<std::string> wrongWhite(const ChannelCounts& counts, const StainWhite& white, const StainMatrix& matrix)
{
    const std::optional<StainWhite> glass = glassOf(counts);
    if (!glass)
        return std::nullopt;
    const StainVector od{OpticalDensity(static_cast<int>(glass->red), white.red),
                         OpticalDensity(static_cast<int>(glass->green), white.green),
                         OpticalDensity(static_cast<int>(glass->blue), white.blue)};
    // Glass brighter than the white reads as no stain at all: the white is wrong the other way.
    const StainVector above{OpticalDensity(static_cast<int>(white.red), glass->red),
                            OpticalDensity(static_cast<int>(white.green), glass->green),
                            OpticalDensity(static_cast<int>(white.blue), glass->blue)};
    const double onGlass = matrix.amounts(od)[static_cast<size_t>(matrix.scored)];
    const double underGlass = matrix.amounts(above)[static_cast<size_t>(matrix.scored)];
    const double shift = std::max(std::fabs(onGlass), std::fabs(underGlass));
    if (shift < kWrongWhiteAmount)
        return std::nullopt;
    return "the glass of the picture is " + whiteText(*glass) + " but the white used is " + whiteText(white) +
           ", which shifts every " + matrix.names[static_cast<size_t>(matrix.scored)] + " amount by about " +
           FixedNumber(shift, 2);
}

void sayWrongWhite(const ChannelCounts& counts, NucleiMeasurement& m)
{
    if (const std::optional<std::string> said = wrongWhite(counts, m.white, m.matrix)) {
        m.warnings.push_back(*said);
        m.wrongWhite = true;
    }
}

// Tiers, scored values and scores of measured nuclei.
void score(const StainSetup& setup, NucleiMeasurement& m)
{
    std::vector<double> areas;
    m.scored.clear();
    m.tiers.clear();
    for (const NucleusValues& v : m.nuclei) {
        const double value = ScoredValue(v, m.matrix.scored, setup.compartment);
        m.scored.push_back(value);
        m.tiers.push_back(TierOf(value, setup.thresholds));
        areas.push_back(static_cast<double>(v.area));
    }
    m.scores = ScoreTiers(m.tiers, areas);
}

// The set nuclei are found with, when it is not the one they are measured with (stains estimated
// from the picture are found with the set they were estimated from, so that the estimate changes
// tiers, never which nuclei exist).
struct Finding {
    StainMatrix matrix;
    std::optional<StainConverter> converter;
};

bool findingFor(const StainSet* findWith, const StainSetup& setup, const StainWhite& white, Finding& finding,
                std::string& error)
{
    finding = {};
    if (!findWith || *findWith == setup.set)
        return true;
    if (!MakeStainMatrix(*findWith, finding.matrix, error))
        return false;
    finding.converter.emplace(white, finding.matrix);
    return true;
}

// Finds and measures the nuclei of one picture (a whole one, or a field with its margin); adds how
// its colours fit the set to fit.
void measurePart(const PictureView& picture, const StainConverter& converter, const Finding& finding,
                 const NucleusSettings& pixels, std::optional<double> threshold, long long offsetX, long long offsetY,
                 NucleiMeasurement& m, std::vector<NucleusValues>& values, StainFit& fit)
{
    const int scored = m.matrix.scored;
    StainPlanes planes;
    ComputeStainPlanes(picture, converter, planes);
    fit.add(FitOf(planes, m.matrix));
    StainPlanes found;
    if (finding.converter)
        ComputeStainPlanes(picture, *finding.converter, found);
    const StainPlanes& findOn = finding.converter ? found : planes;
    const StainMatrix& findMatrix = finding.converter ? finding.matrix : m.matrix;
    std::vector<float> channel, relief;
    NucleusReliefOf(findOn, findMatrix, pixels, channel, relief);
    if (!threshold) {
        ThresholdHistogram histogram;
        AddToHistogram(relief, planes.width, 0, 0, planes.width, planes.height, histogram);
        threshold = NucleusThreshold(histogram);
    }
    m.threshold = *threshold;
    static const std::vector<float> none;
    // The least hematoxylin is the hematoxylin's, not the nucleus channel's: kept after the labels.
    NucleusSettings anyStain = pixels;
    anyStain.minHematoxylin = -std::numeric_limits<double>::infinity();
    LabelNuclei(relief, channel, findMatrix.scored > 0 ? findOn.amount[static_cast<size_t>(findMatrix.scored)] : none,
                planes.width, planes.height, *threshold, anyStain, m.labels);
    KeepByMeanAmount(m.labels, findOn.amount[0], pixels.minHematoxylin);
    found = {};
    GrowCells(m.labels, pixels.cellGrowth, m.cells);
    values = MeasureNucleusValues(m.labels, m.cells, planes, scored, offsetX, offsetY);
}

} // namespace

bool CheckStainSetup(const StainSetup& setup, std::string& error)
{
    StainMatrix matrix;
    NucleusSettings pixels;
    if (!MakeStainMatrix(setup.set, matrix, error) || !CheckThresholds(setup.thresholds, error))
        return false;
    if (!CheckWhite(setup.white, error))
        return false;
    // Sizes in micrometres are checked once the picture's pixel size is known.
    // Sizes in micrometres are checked again once the picture's pixel size is known; here they are
    // checked for what does not depend on it (numbers, the smallest area not above the largest).
    if (setup.nuclei.unit == NucleusUnit::Pixels)
        return InPixels(setup.nuclei, 0, pixels, error);
    return InPixels(InUnit(setup.nuclei, NucleusUnit::Auto), kNominalMicronsPerPixel, pixels, error);
}

StainWhite WhiteFor(const PictureView& picture, const StainSetup& setup)
{
    return setup.estimateWhite ? EstimateWhite(picture) : setup.white;
}

double ScoredValue(const NucleusValues& nucleus, int scored, StainCompartment compartment)
{
    switch (compartment) {
    case StainCompartment::NucleusMean:
        return nucleus.mean[static_cast<size_t>(scored)];
    case StainCompartment::NucleusMax:
        return nucleus.scoredMax;
    case StainCompartment::CellMean:
        return nucleus.cellMean;
    case StainCompartment::CytoplasmMean:
        return nucleus.cytoplasmMean;
    }
    return nucleus.mean[static_cast<size_t>(scored)];
}

NucleiMeasurement MeasureNuclei(const PictureView& picture, const StainSetup& setup, double micronsPerPixel,
                                const StainSet* findWith)
{
    NucleiMeasurement m;
    NucleusSettings pixels;
    if (!prepare(setup, micronsPerPixel, m, pixels))
        return m;
    if (static_cast<long long>(picture.width) * picture.height > kMaxPixelsWhole) {
        const FieldReader read = [&picture](const PixelRect& rect, PixelBuffer& pixels, std::string& error) {
            if (!pixels.CreateUnfilled(rect.width, rect.height)) {
                error = "There is not enough memory for a field of the picture.";
                return false;
            }
            const PictureView part = picture.part(rect);
            for (int y = 0; y < rect.height; ++y) {
                const uint8_t* from = part.row(y);
                uint8_t* to = pixels.StorageRow(rect.height - 1 - y);
                for (int x = 0; x < rect.width; ++x, from += part.pixelStride, to += 3) {
                    to[0] = from[0];
                    to[1] = from[1];
                    to[2] = from[2];
                }
            }
            return true;
        };
        return MeasureNucleiInFields(picture.width, picture.height, kInternalFieldSize, read, setup, micronsPerPixel,
                                     findWith);
    }
    ChannelCounts counts{};
    CountChannels(picture, counts);
    m.white = setup.estimateWhite ? WhiteOfCounts(counts) : setup.white;
    const StainConverter converter(m.white, m.matrix);
    Finding finding;
    if (!findingFor(findWith, setup, m.white, finding, m.error))
        return m;
    StainFit fit;
    measurePart(picture, converter, finding, pixels, pixels.threshold, 0, 0, m, m.nuclei, fit);
    const std::optional<std::string> misfit =
        StainFitWarning(fit, setup.set,
                        fit.share() > kMisfitShare
                            ? OtherPresetFits(picture, m.white, setup.set, FitSampleStep(picture.width, picture.height))
                            : PresetFits{});
    if (misfit)
        m.warnings.push_back(*misfit);
    else if (!setup.estimateWhite)
        sayWrongWhite(counts, m);
    score(setup, m);
    m.ok = true;
    return m;
}

int FieldMargin(const NucleusSettings& pixels)
{
    // The disk and the Gaussian (four sigmas) reach this far, the opening of the scored stain twice
    // two sigmas, a nucleus and its cell at most about the side of a square of the largest area,
    // and the markers their distance.
    const double reach = std::ceil(pixels.backgroundRadius) + std::ceil(4 * pixels.smoothing) +
                         2 * std::ceil(2 * pixels.smoothing) + std::ceil(std::sqrt(std::min(pixels.maxArea, 1e6))) +
                         std::ceil(pixels.cellGrowth) + std::ceil(pixels.markerDistance);
    return static_cast<int>(reach) + 8;
}

NucleiMeasurement MeasureNucleiInFields(int width, int height, int fieldSize, const FieldReader& read,
                                        const StainSetup& setup, double micronsPerPixel, const StainSet* findWith)
{
    NucleiMeasurement m;
    NucleusSettings pixels;
    if (!prepare(setup, micronsPerPixel, m, pixels))
        return m;
    if (width <= 0 || height <= 0 || fieldSize <= 0) {
        m.error = "The slide or its fields have no size.";
        return m;
    }
    const int margin = FieldMargin(pixels);
    if (static_cast<long long>(fieldSize + 2 * margin) * (fieldSize + 2 * margin) >= kMaxPixelsAtOnce) {
        m.error = "The fields are too large; choose fields of at most 40000 pixels a side.";
        return m;
    }
    struct Field {
        PixelRect core;
        PixelRect read;
    };
    std::vector<Field> fields;
    for (int top = 0; top < height; top += fieldSize)
        for (int left = 0; left < width; left += fieldSize) {
            Field f;
            f.core = ClipRect({left, top, fieldSize, fieldSize}, width, height);
            f.read = ClipRect({left - margin, top - margin, fieldSize + 2 * margin, fieldSize + 2 * margin}, width, height);
            fields.push_back(f);
        }
    PixelBuffer buffer;
    auto readField = [&](const PixelRect& rect, PictureView& view) {
        std::string error;
        if (!read(rect, buffer, error)) {
            m.error = error.empty() ? "A field of the slide could not be read." : error;
            return false;
        }
        if (buffer.Width() != rect.width || buffer.Height() != rect.height) {
            m.error = "A field of the slide was read at the wrong size.";
            return false;
        }
        view = ViewOf(buffer);
        return true;
    };

    // The white, when estimated, from the whole slide: each pixel counted once, in its field. The
    // counts also give the glass, to say when a fixed white is not the glass's; that needs a pass
    // of its own only when there is no threshold to take.
    m.white = setup.white;
    PictureView view;
    ChannelCounts counts{};
    const bool countFirst = setup.estimateWhite;
    if (countFirst) {
        for (const Field& f : fields) {
            if (!readField(f.core, view))
                return m;
            CountChannels(view, counts);
        }
        m.white = WhiteOfCounts(counts);
    }
    const StainConverter converter(m.white, m.matrix);
    Finding finding;
    if (!findingFor(findWith, setup, m.white, finding, m.error))
        return m;
    const StainConverter& findConverter = finding.converter ? *finding.converter : converter;
    const StainMatrix& findMatrix = finding.converter ? finding.matrix : m.matrix;
    // Otsu's threshold over the relief of the whole slide, each field's relief taken with its margin.
    std::optional<double> threshold = pixels.threshold;
    if (!threshold) {
        ThresholdHistogram histogram;
        for (const Field& f : fields) {
            if (!readField(f.read, view))
                return m;
            StainPlanes planes;
            ComputeStainPlanes(view, findConverter, planes);
            std::vector<float> channel, relief;
            NucleusReliefOf(planes, findMatrix, pixels, channel, relief);
            AddToHistogram(relief, planes.width, f.core.left - f.read.left, f.core.top - f.read.top, f.core.width,
                           f.core.height, histogram);
        }
        threshold = NucleusThreshold(histogram);
    }

    StainFit fit;
    PresetFits others;
    for (const Field& f : fields) {
        if (!readField(f.read, view))
            return m;
        std::vector<NucleusValues> values;
        StainFit margins; // the field's fit is counted on its core, the margin being another field's
        measurePart(view, converter, finding, pixels, threshold, f.read.left, f.read.top, m, values, margins);
        const PictureView core = view.part({f.core.left - f.read.left, f.core.top - f.read.top, f.core.width,
                                            f.core.height});
        const int step = 4;
        const StainFit own = FitOfPicture(core, m.white, m.matrix, step);
        fit.add(own);
        if (own.share() > kMisfitShare)
            AddPresetFits(others, OtherPresetFits(core, m.white, setup.set, step));
        if (!countFirst)
            CountChannels(core, counts);
        for (const NucleusValues& v : values) {
            // The field whose core holds the centre's pixel owns the nucleus.
            const double cx = std::floor(v.x + 0.5), cy = std::floor(v.y + 0.5);
            if (cx >= f.core.left && cx < f.core.left + f.core.width && cy >= f.core.top &&
                cy < f.core.top + f.core.height)
                m.nuclei.push_back(v);
        }
    }
    m.labels = {};
    m.cells.clear();
    m.cells.shrink_to_fit();
    m.threshold = *threshold;
    if (const std::optional<std::string> misfit = StainFitWarning(fit, setup.set, others))
        m.warnings.push_back(*misfit);
    else if (!setup.estimateWhite)
        sayWrongWhite(counts, m);
    std::stable_sort(m.nuclei.begin(), m.nuclei.end(), [](const NucleusValues& a, const NucleusValues& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    score(setup, m);
    m.ok = true;
    return m;
}

TargetsMeasurement MeasureTargets(const PictureView& picture, const std::vector<TargetCircle>& targets,
                                  const StainSetup& setup)
{
    TargetsMeasurement m;
    if (!CheckStainSetup(setup, m.error) || !MakeStainMatrix(setup.set, m.matrix, m.error))
        return m;
    m.white = WhiteFor(picture, setup);
    const StainConverter converter(m.white, m.matrix);
    for (const TargetCircle& t : targets) {
        const TargetStainValues v = MeasureTargetStain(picture, converter, t.top, t.left, t.diameter, m.matrix.scored);
        const double value = setup.compartment == StainCompartment::NucleusMax
                                 ? v.scoredMax
                                 : v.mean[static_cast<size_t>(m.matrix.scored)];
        m.targets.push_back(v);
        m.scored.push_back(value);
        m.tiers.push_back(TierOf(value, setup.thresholds));
    }
    m.scores = ScoreTiers(m.tiers, {});
    m.ok = true;
    return m;
}

std::vector<std::string> StainWarnings(const PictureView& picture, const StainSetup& setup, bool* whiteIsWrong)
{
    if (whiteIsWrong)
        *whiteIsWrong = false;
    StainMatrix matrix;
    std::string error;
    if (picture.empty() || !CheckStainSetup(setup, error) || !MakeStainMatrix(setup.set, matrix, error))
        return {};
    ChannelCounts counts{};
    CountChannels(picture, counts);
    const StainWhite white = setup.estimateWhite ? WhiteOfCounts(counts) : setup.white;
    const int step = FitSampleStep(picture.width, picture.height);
    const StainFit fit = FitOfPicture(picture, white, matrix, step);
    if (fit.share() > kMisfitShare)
        if (const std::optional<std::string> misfit =
                StainFitWarning(fit, setup.set, OtherPresetFits(picture, white, setup.set, step)))
            return {*misfit};
    if (setup.estimateWhite)
        return {};
    const std::optional<std::string> said = wrongWhite(counts, white, matrix);
    if (!said)
        return {};
    if (whiteIsWrong)
        *whiteIsWrong = true;
    return {*said};
}

std::string WarningSentence(const std::string& clause)
{
    std::string text = clause;
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

int NucleusTargetCount(int nuclei) { return std::clamp(nuclei, 0, kMaxNucleusTargets); }

std::string NucleusTargetNote(int nuclei)
{
    if (nuclei <= kMaxNucleusTargets)
        return "";
    return intText(nuclei) + " nuclei were found; all are measured, and the first " + intText(kMaxNucleusTargets) +
           " became targets.";
}

} // namespace tintara
