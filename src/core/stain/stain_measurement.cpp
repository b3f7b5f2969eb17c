#include "core/stain/stain_measurement.h"

#include "core/base/numbers.h"
#include "core/program/app_state.h"
#include "core/stain/nucleus_channel.h"
#include "core/stain/stain_amounts.h"
#include "core/stain/stain_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tintara {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The flooding and the labels index pixels with 32 bits, so fields stay below this.
constexpr long long kMaxPixelsAtOnce = 1LL << 31;
// Finding nuclei takes about 60 bytes per pixel of what is measured at once. A picture larger than
// this is measured in fields of kInternalFieldSize (with their margins about 0.8 megapixels), and
// the relief of the whole picture is kept at a byte a pixel between the two passes over them, so
// the memory a measurement takes stays about 40 MB and a byte a pixel, beside the picture; only a
// caller that needs every nucleus's pixels (for outlines) has pictures of up to kMaxPixelsOutlined
// measured whole.
constexpr long long kMaxPixelsWhole = 4LL * 1024 * 1024;
constexpr long long kMaxPixelsOutlined = 16LL * 1024 * 1024;
constexpr int kInternalFieldSize = 640;

static_assert(kMaxNucleusTargets == kMaxTargets, "nuclei become targets up to the targets' own limit");

// What the membranes are measured with; no rows when they are not measured.
struct MembraneBand {
    int rows = 0;
    double positiveOd = 0;
};

MembraneBand membraneBandOf(const StainSetup& setup, double micronsPerPixel)
{
    if (setup.compartment != StainCompartment::Membrane)
        return {};
    return {MembraneBandRows(MembraneBandPixels(setup, micronsPerPixel)), setup.membrane.positiveOd};
}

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
    const bool membrane = setup.compartment == StainCompartment::Membrane;
    m.membranes = membrane;
    for (const NucleusValues& v : m.nuclei) {
        const double value = ScoredValue(v, m.matrix.scored, setup.compartment);
        m.scored.push_back(value);
        if (membrane)
            m.tiers.push_back(static_cast<int>(ClassOfMembrane(
                {v.membraneOd, v.membraneCompleteness, v.membraneSectors}, setup.membrane)));
        else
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
                 const NucleusSettings& pixels, const MembraneBand& band, std::optional<double> threshold,
                 long long offsetX, long long offsetY, NucleiMeasurement& m, std::vector<NucleusValues>& values,
                 StainFit& fit, std::vector<float>* givenRelief = nullptr)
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
    if (givenRelief) {
        NucleusChannelOf(findOn, findMatrix, pixels, channel);
        relief = std::move(*givenRelief);
    } else {
        NucleusReliefOf(findOn, findMatrix, pixels, channel, relief);
    }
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
    if (band.rows > 0) {
        std::vector<MembraneCentre> centres;
        centres.reserve(values.size());
        for (const NucleusValues& v : values)
            centres.push_back({v.x - static_cast<double>(offsetX), v.y - static_cast<double>(offsetY)});
        const std::vector<MembraneValues> membranes =
            MeasureMembranes(m.cells, m.labels.width, m.labels.height, centres,
                             planes.amount[static_cast<size_t>(scored)], band.rows, band.positiveOd);
        for (size_t k = 0; k < values.size(); ++k) {
            values[k].membraneMeasured = true;
            values[k].membraneOd = membranes[k].od;
            values[k].membraneCompleteness = membranes[k].completeness;
            values[k].membraneSectors = membranes[k].sectors;
        }
    }
}

} // namespace

bool CheckStainSetup(const StainSetup& setup, std::string& error)
{
    StainMatrix matrix;
    NucleusSettings pixels;
    if (!MakeStainMatrix(setup.set, matrix, error) || !CheckThresholds(setup.thresholds, error))
        return false;
    if (!CheckWhite(setup.white, error) || !CheckMembraneSettings(setup.membrane, error))
        return false;
    // Sizes in micrometres are checked again once the picture's pixel size is known; here they are
    // checked for what does not depend on it (numbers, the smallest area not above the largest).
    if (setup.nuclei.unit == NucleusUnit::Pixels)
        return InPixels(setup.nuclei, 0, pixels, error);
    return InPixels(InUnit(setup.nuclei, NucleusUnit::Auto), kNominalMicronsPerPixel, pixels, error);
}

double MembraneBandPixels(const StainSetup& setup, double micronsPerPixel)
{
    if (setup.nuclei.unit == NucleusUnit::Pixels)
        return setup.membrane.bandWidth;
    const bool known = micronsPerPixel > 0 && std::isfinite(micronsPerPixel);
    return setup.membrane.bandWidth / (known ? micronsPerPixel : kNominalMicronsPerPixel);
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
    case StainCompartment::Membrane:
        return nucleus.membraneOd;
    }
    return nucleus.mean[static_cast<size_t>(scored)];
}

NucleiMeasurement MeasureNuclei(const PictureView& picture, const StainSetup& setup, double micronsPerPixel,
                                const StainSet* findWith, bool outlines)
{
    NucleiMeasurement m;
    NucleusSettings pixels;
    if (!prepare(setup, micronsPerPixel, m, pixels))
        return m;
    if (static_cast<long long>(picture.width) * picture.height > (outlines ? kMaxPixelsOutlined : kMaxPixelsWhole)) {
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
    measurePart(picture, converter, finding, pixels, membraneBandOf(setup, micronsPerPixel), pixels.threshold, 0, 0, m,
                m.nuclei, fit);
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

int FieldMargin(const NucleusSettings& pixels) { return ReliefMargin(pixels); }

int ReliefMargin(const NucleusSettings& pixels)
{
    // The background's reconstruction follows a stained structure as far as it goes, but what it
    // brings back to a field's core comes, on tissue, mostly from within about five radii of its
    // disk and the reach of a nucleus beyond them: with that margin the relief of the core is
    // almost the whole picture's (on a tissue picture tiled to 16 megapixels, 0.04 to 1.5 % of the
    // nuclei differ with the field's size), and so are Otsu's threshold and the nuclei. Beyond it
    // reach the Gaussian (four sigmas) and the opening of the scored stain (twice two sigmas).
    const double reach = 5 * std::ceil(pixels.backgroundRadius) + std::ceil(4 * pixels.smoothing) +
                         2 * std::ceil(2 * pixels.smoothing) + std::ceil(std::sqrt(std::min(pixels.maxArea, 1e6))) +
                         std::ceil(pixels.cellGrowth) + std::ceil(pixels.markerDistance);
    return static_cast<int>(reach) + 8;
}

int LabelMargin(const NucleusSettings& pixels)
{
    // The opening of the scored stain (twice two sigmas), a nucleus and its cell at most about the
    // side of a square of the largest area, and the markers their distance.
    const double reach = 2 * std::ceil(2 * pixels.smoothing) + std::ceil(std::sqrt(std::min(pixels.maxArea, 1e6))) +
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
    // Two passes over the fields: the first takes each field's relief with the margin the relief
    // needs, for Otsu's threshold, and keeps it at one byte a pixel (the bins of the threshold's
    // histogram, up to 255/1024); the second finds the nuclei on the kept relief with the margin a
    // nucleus and its cell need. Where the threshold lies beyond what a byte keeps, the second
    // pass takes the relief again with the whole margin.
    // A membrane's band reaches past its cell into the neighbour's.
    const MembraneBand band = membraneBandOf(setup, micronsPerPixel);
    const int labelMargin = LabelMargin(pixels) + band.rows;
    const int margin = ReliefMargin(pixels) + band.rows;
    if (static_cast<long long>(fieldSize + 2 * margin) * (fieldSize + 2 * margin) >= kMaxPixelsAtOnce) {
        m.error = "The fields are too large; choose fields of at most 40000 pixels a side.";
        return m;
    }
    struct Field {
        PixelRect core;
        PixelRect read;  // with the margin of the relief
        PixelRect label; // with the margin of a nucleus and its cell
    };
    std::vector<Field> fields;
    for (int top = 0; top < height; top += fieldSize)
        for (int left = 0; left < width; left += fieldSize) {
            Field f;
            f.core = ClipRect({left, top, fieldSize, fieldSize}, width, height);
            f.read = ClipRect({left - margin, top - margin, fieldSize + 2 * margin, fieldSize + 2 * margin}, width, height);
            f.label = ClipRect({left - labelMargin, top - labelMargin, fieldSize + 2 * labelMargin,
                                fieldSize + 2 * labelMargin},
                               width, height);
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
    // pass of its own only to estimate the white.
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
    std::vector<uint8_t> kept(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    ThresholdHistogram histogram;
    for (const Field& f : fields) {
        if (!readField(f.read, view))
            return m;
        StainPlanes planes;
        ComputeStainPlanes(view, findConverter, planes);
        std::vector<float> channel, relief;
        NucleusReliefOf(planes, findMatrix, pixels, channel, relief);
        const int dx = f.core.left - f.read.left, dy = f.core.top - f.read.top;
        AddToHistogram(relief, planes.width, dx, dy, f.core.width, f.core.height, histogram);
        for (int y = 0; y < f.core.height; ++y) {
            const float* r = relief.data() + static_cast<size_t>(y + dy) * static_cast<size_t>(planes.width) + dx;
            uint8_t* k = kept.data() + static_cast<size_t>(f.core.top + y) * static_cast<size_t>(width) + f.core.left;
            for (int x = 0; x < f.core.width; ++x)
                k[x] = KeptRelief(r[x]);
        }
    }
    const std::optional<double> threshold = pixels.threshold ? pixels.threshold : NucleusThreshold(histogram);
    const bool fromKept = ReliefKeepsThreshold(*threshold);
    if (!fromKept)
        kept = {};

    StainFit fit;
    PresetFits others;
    for (const Field& f : fields) {
        const PixelRect& rect = fromKept ? f.label : f.read;
        if (!readField(rect, view))
            return m;
        std::vector<float> relief;
        if (fromKept) {
            relief.resize(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
            for (int y = 0; y < rect.height; ++y) {
                const uint8_t* k = kept.data() + static_cast<size_t>(rect.top + y) * static_cast<size_t>(width) + rect.left;
                float* r = relief.data() + static_cast<size_t>(y) * static_cast<size_t>(rect.width);
                for (int x = 0; x < rect.width; ++x)
                    r[x] = static_cast<float>(k[x]) / ThresholdHistogram::kBinsPerUnit;
            }
        }
        std::vector<NucleusValues> values;
        StainFit margins; // the field's fit is counted on its core, the margin being another field's
        measurePart(view, converter, finding, pixels, band, threshold, rect.left, rect.top, m, values, margins,
                    fromKept ? &relief : nullptr);
        const PictureView core = view.part({f.core.left - rect.left, f.core.top - rect.top, f.core.width,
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

std::vector<int> NucleiUnderTargets(const std::vector<TargetCircle>& targets, const NucleiMeasurement& nuclei)
{
    std::vector<int> under(targets.size(), -1);
    if (nuclei.nuclei.empty())
        return under;
    // The nuclei sorted by their centres' rows, to look only at those near each target.
    std::vector<int> byRow(nuclei.nuclei.size());
    for (size_t k = 0; k < byRow.size(); ++k)
        byRow[k] = static_cast<int>(k);
    std::sort(byRow.begin(), byRow.end(), [&](int a, int b) {
        return nuclei.nuclei[static_cast<size_t>(a)].y < nuclei.nuclei[static_cast<size_t>(b)].y;
    });
    double reach = 0; // the largest radius of a nucleus
    for (const NucleusValues& v : nuclei.nuclei)
        reach = std::max(reach, std::sqrt(static_cast<double>(v.area) / kPi));
    for (size_t t = 0; t < targets.size(); ++t) {
        const double x = targets[t].left + targets[t].diameter / 2.0, y = targets[t].top + targets[t].diameter / 2.0;
        auto first = std::lower_bound(byRow.begin(), byRow.end(), y - reach, [&](int k, double v) {
            return nuclei.nuclei[static_cast<size_t>(k)].y < v;
        });
        double best = std::numeric_limits<double>::infinity();
        for (auto it = first; it != byRow.end() && nuclei.nuclei[static_cast<size_t>(*it)].y <= y + reach; ++it) {
            if (static_cast<size_t>(*it) < nuclei.edited.size() && nuclei.edited[static_cast<size_t>(*it)] == "deleted")
                continue;
            const NucleusValues& v = nuclei.nuclei[static_cast<size_t>(*it)];
            const double d = std::hypot(v.x - x, v.y - y);
            // Within the circle of the nucleus's area around its centre: on the nucleus.
            if (d <= std::sqrt(static_cast<double>(v.area) / kPi) && d < best) {
                best = d;
                under[t] = *it;
            }
        }
    }
    return under;
}

TargetsMeasurement MeasureTargets(const PictureView& picture, const std::vector<TargetCircle>& targets,
                                  const StainSetup& setup, const NucleiMeasurement* nuclei)
{
    TargetsMeasurement m;
    if (!CheckStainSetup(setup, m.error) || !MakeStainMatrix(setup.set, m.matrix, m.error))
        return m;
    m.white = WhiteFor(picture, setup);
    // Nuclei measured with these stains and this white give their targets their own measurement.
    const bool sameStains = nuclei && nuclei->ok && nuclei->white == m.white && nuclei->matrix.rows == m.matrix.rows &&
                            nuclei->matrix.scored == m.matrix.scored;
    m.nucleus = sameStains ? NucleiUnderTargets(targets, *nuclei) : std::vector<int>(targets.size(), -1);
    const StainConverter converter(m.white, m.matrix);
    for (size_t t = 0; t < targets.size(); ++t) {
        const TargetCircle& circle = targets[t];
        TargetStainValues v;
        double value = 0;
        if (const int k = m.nucleus[t]; k >= 0) {
            const NucleusValues& n = nuclei->nuclei[static_cast<size_t>(k)];
            v.mean = n.mean;
            v.scoredMax = n.scoredMax;
            v.pixels = n.area;
            value = ScoredValue(n, m.matrix.scored, setup.compartment);
        } else {
            v = MeasureTargetStain(picture, converter, circle.top, circle.left, circle.diameter, m.matrix.scored);
            value = setup.compartment == StainCompartment::NucleusMax ? v.scoredMax
                                                                       : v.mean[static_cast<size_t>(m.matrix.scored)];
        }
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
