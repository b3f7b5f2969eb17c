#include "io/batch/slide_field_run.h"
#include "io/batch/staged_outputs.h"

#include "core/analysis/calibration_columns.h"
#include "core/analysis/exchange_files.h"
#include "core/base/file_name_text.h"
#include "core/base/numbers.h"
#include "io/picture/image_pixels.h"
#include "io/picture/picture_memory.h"

#include <algorithm>
#include <memory>

namespace tintara::batchjob {

namespace {

// A place on a slide's level as a place on its full-resolution level, where QuPath and napari
// put a slide's objects: the pixel's centre scaled by the downsample.
double onLevelZero(double v, double downsample) { return (v + 0.5) * downsample - 0.5; }

// The level a slide is analysed at: --level, or the one nearest --mpp. An error text, empty on
// success.
std::string chooseLevel(const SlideFile& slide, const BatchOptions& options, int& level)
{
    const std::vector<SlideLevel>& levels = slide.levels();
    level = options.level;
    if (options.mpp > 0) {
        const double microns = SlideMicrons(slide, options);
        if (!(microns > 0))
            return "the slide does not give its microns per pixel (openslide.mpp-x, openslide.mpp-y), so --mpp "
                   "cannot choose its level; choose one with --level";
        std::vector<double> downsamples;
        for (const SlideLevel& l : levels)
            downsamples.push_back(l.downsample);
        level = NearestMppLevel(microns, downsamples, options.mpp);
    }
    if (level < 0 || static_cast<size_t>(level) >= levels.size())
        return "the slide has no level " + std::to_string(level) + " (its levels are 0 to " +
               std::to_string(levels.size() - 1) + ")";
    return {};
}

// The stain setup every field of a slide is measured with, and the margin its fields are read
// with. The white (with --white auto) and the vectors (with --stains estimate) are the slide's
// own, taken once from its smallest level, so every field is measured alike. An error text, empty
// on success.
std::string settleSlideStains(SlideFile& slide, const BatchOptions& options, const BatchStains& stains,
                              int levelIndex, PictureStainSetup& settled, int& margin)
{
    const std::vector<SlideLevel>& levels = slide.levels();
    const double microns = SlideMicrons(slide, options);
    const double mpp = microns > 0 ? microns * levels[static_cast<size_t>(levelIndex)].downsample : 0;
    NucleusSettings pixels;
    std::string error;
    if (!InPixels(stains.setup.nuclei, mpp, pixels, error))
        return error;
    margin = FieldMargin(pixels);
    QImage overview;
    if (stains.setup.estimateWhite || stains.estimate) {
        const SlideLevel& smallest = levels.back();
        if (smallest.width * smallest.height > 16LL * 1024 * 1024)
            return "the slide's smallest level is larger than 16 megapixels, too large to estimate the white or "
                   "the stains from; give them (--white R,G,B, --stains PRESET or FILE)";
        overview = slide.readRegion(static_cast<int>(levels.size()) - 1, 0, 0, static_cast<int>(smallest.width),
                                    static_cast<int>(smallest.height));
        if (overview.isNull())
            return slide.error();
        whiteBalance(overview, options);
    }
    settled = SettlePictureStains(ViewOfImage(overview), stains);
    return {};
}

// The slide opened, its level chosen and checked for the memory its fields take; an error text,
// empty on success.
std::string openSlideLevel(const PictureJob& job, const BatchOptions& options, BatchRun& run, SlideFile& slide,
                           int& levelIndex)
{
    if (!slide.open(job.path))
        return slide.error();
    std::string error = ImplausibleSlide(job.path, slide.levels().front().width, slide.levels().front().height);
    if (error.empty())
        error = chooseLevel(slide, options, levelIndex);
    if (!error.empty())
        return error;
    const SlideLevel& level = slide.levels()[static_cast<size_t>(levelIndex)];
    error = FieldBeyondMemory(std::min<int64_t>(options.fieldWidth, level.width),
                              std::min<int64_t>(options.fieldHeight, level.height), run.fieldThreads(),
                              MaxPicturePixels());
    if (error.empty() && options.mpp > 0 && !options.quiet)
        run.say("tintara-batch: " + job.path + ": level " + std::to_string(levelIndex) + " is analysed, " +
                formatSingle(SlideMicrons(slide, options) * level.downsample) + " microns per pixel");
    return error;
}

// The centres a targets file gives on the slide's level; an error text, empty on success.
std::string slideCentresOf(const PictureJob& job, const BatchOptions& options, const PictureSettings& settings,
                           BatchRun& run, const SlideLevel& level, double microns, std::vector<TargetCentre>& centres)
{
    std::string error = givenCentres(job, options, settings, run, centres, microns);
    // GeoJSON places a slide's objects on its full-resolution level.
    if (error.empty() && level.downsample != 1 && geoJsonFile(targetsFileOf(job, options)))
        for (TargetCentre& c : centres) {
            c.x = (c.x + 0.5) / level.downsample - 0.5;
            c.y = (c.y + 0.5) / level.downsample - 0.5;
        }
    if (error.empty())
        error = OffPictureCentre(centres, static_cast<double>(level.width), static_cast<double>(level.height),
                                 targetsFileOf(job, options));
    return error;
}

// What the fields of a slide gave, for its files and its row.
struct SlideAnalysis {
    int levelIndex = 0;
    double downsample = 1;
    double microns = 0; // of the level, 0 when unknown
    std::vector<SlideField> fields;
    std::vector<TargetRow> targetRows;
    std::vector<std::string> stainColumns;
    const PictureStainSetup* stains = nullptr;
    NucleiMeasurement nuclei;
};

// The slide's files, staged; an error text, empty on success.
std::string writeSlideFiles(const PictureJob& job, const std::string& name, const BatchOptions& options,
                            const PictureSettings& settings, SlideFile& slide, const SlideAnalysis& a,
                            Outcome& outcome)
{
    std::string error;
    const std::string& dir = options.outDir;
    // The files for other tools place the slide's objects on its full-resolution level.
    std::vector<TargetRow> exportRows;
    NucleiMeasurement exportNuclei;
    if (!options.exports.empty()) {
        exportRows = a.targetRows;
        for (TargetRow& r : exportRows) {
            r.x = onLevelZero(r.x, a.downsample);
            r.y = onLevelZero(r.y, a.downsample);
        }
        if (a.stains) {
            exportNuclei.matrix = a.nuclei.matrix;
            exportNuclei.nuclei = a.nuclei.nuclei;
            exportNuclei.tiers = a.nuclei.tiers;
            for (NucleusValues& v : exportNuclei.nuclei) {
                v.x = onLevelZero(v.x, a.downsample);
                v.y = onLevelZero(v.y, a.downsample);
            }
        }
    }
    const auto files = std::make_shared<StagedOutputs>(options.overwrite);
    StagedOutputs& staged = *files;
    if (writeOutput(staged, dir, name + ".fields.csv", FieldsCsv(a.fields), error) &&
        writeOutput(staged, dir, name + ".targets.csv",
                    TargetsCsvNamed(a.targetRows, a.stainColumns, job.file, settings.setup.looks), error) &&
        (!a.stains || writeOutput(staged, dir, name + ".nuclei.csv", NucleiCsv(a.nuclei, a.microns), error)) &&
        writeExports(staged, options, name, exportRows, a.stainColumns, settings.diameter, settings.setup.looks,
                     a.stains ? &exportNuclei : nullptr, job.file, error) &&
        !options.annotate.empty())
        error = WriteSlideOverview(slide, a.fields, a.levelIndex, options.annotate,
                                   dir + "/" + name + ".overview." + options.annotate, staged.writer());
    if (error.empty())
        outcome.staged = files;
    return error;
}

// The slide's summary row from its fields' numbers.
void fillSlideRow(const PictureJob& job, const PictureSettings& settings, BatchRun& run, const SlideAnalysis& a,
                  SummaryRow& row)
{
    const std::vector<SlideField>& fields = a.fields;
    // A run without a colour-type setup (the unsorted view, which a setup file may not name)
    // sorts nothing.
    FillSlideSummary(fields, settings.setup, row, settings.setup.method != 0);
    if (row.targets.value_or(0) == 0) {
        const auto background = std::count_if(fields.begin(), fields.end(), [](const SlideField& f) { return f.skipped; });
        const std::string why = static_cast<size_t>(background) == fields.size()
                                    ? "all " + std::to_string(fields.size()) + " fields were taken for background"
                                    : "none was found in the " + std::to_string(fields.size() - background) +
                                          " fields analysed";
        markUnmeasured(row, job, why, run);
    }
    if (a.stains) {
        // The fields are measured at the level's pixel size; without one, their sizes in pixels.
        std::string sizes, why;
        NucleusSettings pixels;
        if (!(a.microns > 0) && InPixels(a.stains->setup.nuclei, 0, pixels, why, &sizes) && !sizes.empty())
            sizes = kSizesInPixelsCell;
        else
            sizes.clear();
        FillStainSummary(a.stains->setCell + sizes, a.stains->setup, a.nuclei.scores, row);
    }
    double analysed = 0; // the fields not taken for background
    for (const SlideField& f : fields)
        if (!f.skipped)
            analysed += static_cast<double>(f.width) * static_cast<double>(f.height);
    row.calibration = SummaryCalibrationCells(a.microns, settings.diameter, analysed,
                                              static_cast<long long>(a.targetRows.size()),
                                              a.stains ? static_cast<long long>(a.nuclei.nuclei.size()) : -1);
}

} // namespace

Outcome analyseSlide(const PictureJob& job, const SummaryRow& row, const BatchOptions& options,
                     const PictureSettings& settings, BatchRun& run)
{
    Outcome outcome;
    outcome.row = row;
    std::string& error = outcome.error;
    // What libtiff says under OpenSlide names the slide.
    const PictureBeingRead named(QString::fromStdString(FileNameText(job.path)));
    SlideFile slide;
    SlideAnalysis a;
    error = openSlideLevel(job, options, run, slide, a.levelIndex);
    if (!error.empty())
        return outcome;
    const SlideLevel& level = slide.levels()[static_cast<size_t>(a.levelIndex)];
    a.downsample = level.downsample;
    outcome.row.width = std::to_string(level.width);
    outcome.row.height = std::to_string(level.height);
    a.microns = SlideMicrons(slide, options) > 0 ? SlideMicrons(slide, options) * level.downsample : 0;
    std::vector<TargetCentre> slideCentres;
    if (centresFromFile(options) &&
        !(error = slideCentresOf(job, options, settings, run, level, a.microns, slideCentres)).empty())
        return outcome;
    std::optional<PictureStainSetup> stains;
    int margin = 0;
    if (settings.stains.on) {
        stains.emplace();
        error = settleSlideStains(slide, options, settings.stains, a.levelIndex, *stains, margin);
        if (!error.empty())
            return outcome;
        for (const std::string& note : stains->notes)
            run.say("tintara-batch: warning: " + job.path + ": " + note);
    }
    a.stains = stains ? &*stains : nullptr;
    a.fields = CutIntoFields(level.width, level.height, options.fieldWidth, options.fieldHeight, a.levelIndex);
    SlideFieldRun fieldRun(job, options, settings, run, a.fields, slideCentres, a.stains, margin);
    error = fieldRun.settleThreshold(slide, run.fieldThreads(), a.microns);
    if (error.empty())
        error = fieldRun.analyse(slide, run.fieldThreads());
    if (!error.empty())
        return outcome;
    if (stains)
        a.nuclei = fieldRun.nuclei();
    if (stains && options.targets == TargetSource::Nuclei && fieldRun.crowdedFields() > 0)
        run.say("tintara-batch: note: " + job.path + ": " + std::to_string(a.nuclei.nuclei.size()) +
                " nuclei were found; all are measured, and on " + std::to_string(fieldRun.crowdedFields()) +
                " fields only the first " + std::to_string(kMaxNucleusTargets) + " of the field became targets.");
    a.stainColumns = stains ? TargetStainHeader(stains->setup) : std::vector<std::string>{};
    a.targetRows = fieldRun.targets();
    AddMicronColumns(a.targetRows, a.stainColumns, a.microns);
    error = writeSlideFiles(job, row.name, options, settings, slide, a, outcome);
    if (error.empty())
        fillSlideRow(job, settings, run, a, outcome.row);
    return outcome;
}

} // namespace tintara::batchjob
