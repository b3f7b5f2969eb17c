#include "io/batch/batch_job.h"
#include "io/batch/batch_run.h"
#include "io/batch/staged_outputs.h"
#include "io/batch/startup_clock.h"

#include "core/analysis/calibration_columns.h"
#include "core/analysis/exchange_files.h"
#include "core/base/numbers.h"
#include "core/picture/picture_resolution.h"
#include "core/stain/stain_tables.h"
#include "core/whitebalance/white_balance.h"
#include "io/batch/batch_pictures.h"
#include "io/picture/image_pixels.h"
#include "io/picture/picture_file.h"
#include "io/slide/slide_file.h"

namespace tintara::batchjob {

// The white --wb asks to balance to, if any.
std::optional<ColorValue> whiteOf(const BatchOptions& options)
{
    if (!options.whiteBalance)
        return std::nullopt;
    return rgbColor(options.wbRed, options.wbGreen, options.wbBlue);
}

// The correction --wb asks for, made in place.
void whiteBalance(QImage& picture, const BatchOptions& options)
{
    if (!options.whiteBalance)
        return;
    // Each pixel is read before it is written, so the picture is corrected in place.
    const ImageView pixels(picture);
    ImageSurface corrected(picture);
    CorrectPicture(pixels, corrected, ComputeShifts(*whiteOf(options)));
}

// Where the run's targets come from, for a picture whose centres no file gives.
PipelineTargets pipelineTargets(const BatchOptions& options)
{
    switch (options.targets) {
    case TargetSource::Detect:
        return PipelineTargets::Detect;
    case TargetSource::Random:
        return PipelineTargets::Random;
    case TargetSource::Nuclei:
        return PipelineTargets::Nuclei;
    case TargetSource::CsvFile:
    case TargetSource::CsvFolder:
        break;
    }
    return PipelineTargets::Given;
}

// The analysis of a picture, or of a field of a slide, read into picture: in names what the
// picture brings (its targets' source and centres, its stains, its pixel size); the run adds its
// white balance, sort setup, diameter and detection, and the picture's pixels.
PipelineResult analysePixels(QImage& picture, const BatchOptions& options, const PictureSettings& settings,
                             PipelineInput in)
{
    in.white = whiteOf(options);
    if (in.white && !in.measured)
        picture.bits(); // the picture's own pixels, which the white balance paints where they lie
    const ImageView source(picture);
    ImageSurface surface(picture);
    in.pixels = {&source, ViewOfImage(picture), &surface};
    in.setup = &settings.setup;
    in.diameter = settings.diameter;
    in.randomCount = options.randomCount;
    in.detect = [&picture, &settings](std::vector<TargetCentre>& centres) {
        return DetectTargetCentres(picture, *settings.detection, centres);
    };
    return RunPicturePipeline(in);
}

// What the stain measurement of a picture has to say: why its stains were not estimated, an
// estimated vector far from its stain, and nuclei beyond the targets' limit.
void sayStainNotes(BatchRun& run, const std::string& path, const PipelineResult& stain, const BatchOptions& options)
{
    for (const std::string& note : stain.stains.notes)
        run.say("tintara-batch: warning: " + path + ": " + note);
    for (const std::string& warning : NucleiWarnings(stain.nuclei))
        run.say("tintara-batch: warning: " + path + ": " + warning);
    if (options.targets == TargetSource::Nuclei && stain.nuclei.ok) {
        const std::string note = NucleusTargetNote(static_cast<int>(stain.nuclei.nuclei.size()));
        if (!note.empty())
            run.say("tintara-batch: note: " + path + ": " + note);
    }
}

// The files of a picture's analysis, staged; an error text, empty on success.
std::string writePictureFiles(const PictureJob& job, const std::string& name, const BatchOptions& options,
                              const PictureSettings& settings, QImage picture, PipelineResult& result, double microns,
                              const std::vector<std::string>& classes, Outcome& outcome)
{
    std::string error;
    const std::string& dir = options.outDir;
    PictureAnalysis& analysis = *result.analysis;
    const NucleiMeasurement* nuclei = result.stainsMeasured ? &result.nuclei : nullptr;
    std::vector<std::string> stainColumns = result.stainColumns;
    std::vector<TargetRow> rows = analysis.rows;
    AddMicronColumns(rows, stainColumns, microns);
    AddClassColumn(rows, stainColumns, classes);
    const auto files = std::make_shared<StagedOutputs>(options.overwrite);
    StagedOutputs& staged = *files;
    // Nothing sorted, no result files.
    if ((analysis.typeless || (writeOutput(staged, dir, name + ".results.txt", analysis.resultsText, error) &&
                               writeOutput(staged, dir, name + ".histosc.txt", analysis.histoscoreText, error) &&
                               writeOutput(staged, dir, name + ".html", analysis.reportHtml, error))) &&
        writeOutput(staged, dir, name + ".targets.csv",
                    TargetsCsvNamed(rows, stainColumns, job.file, settings.setup.looks), error) &&
        (!nuclei || writeOutput(staged, dir, name + ".nuclei.csv", NucleiCsv(*nuclei, microns), error)) &&
        writeExports(staged, options, name, rows, stainColumns, settings.diameter, settings.setup.looks, nuclei,
                     job.file, error) &&
        !options.annotate.empty())
        error = WriteAnnotatedPicture(std::move(picture), analysis, options.annotate,
                                      dir + "/" + name + ".annotated." + options.annotate, staged.writer(), microns);
    if (error.empty())
        outcome.staged = files;
    return error;
}

Outcome analyseOne(const PictureJob& job, const SummaryRow& row, const BatchOptions& options,
                   const PictureSettings& settings, BatchRun& run)
{
    NoteFirstPictureOpen();
    if (IsWholeSlide(job.path))
        return analyseSlide(job, row, options, settings, run);
    Outcome outcome;
    outcome.row = row;
    std::string& error = outcome.error;
    // The decoded picture is the one the analysis works on, read and corrected where it lies: the
    // memory a picture takes is its 4 bytes per pixel, once.
    PictureReadResult read = ReadPictureFileAt(job.path);
    QImage picture = std::move(read.image);
    for (const QString& note : read.notes)
        run.say("tintara-batch: " + job.path + ": note: " + note.toStdString());
    if (picture.isNull())
        error = read.error.isEmpty() ? "not a readable picture" : read.error.toStdString();
    if (!picture.isNull()) {
        outcome.row.width = std::to_string(picture.width());
        outcome.row.height = std::to_string(picture.height());
    }
    const double area = static_cast<double>(picture.width()) * picture.height(); // before picture is drawn on
    // The pixel size: --pixel-size, else what the file records.
    double microns = options.pixelSize;
    if (!(microns > 0) && !picture.isNull()) {
        const PictureResolution recorded = ReadPictureResolutionOfFile(job.path);
        microns = recorded.micronsPerPixel;
        if (microns > 0 && !options.quiet)
            run.say("tintara-batch: " + job.path + ": " + ExactNumber(microns) + " micrometres per pixel (" +
                    recorded.source + ")");
        if (!recorded.note.empty())
            run.say("tintara-batch: note: " + job.path + ": " + recorded.note);
    }

    std::vector<TargetCentre> centres;
    std::vector<std::string> classes;
    if (error.empty())
        error = givenCentres(job, options, settings, run, centres, microns, &classes);
    // A target off the picture would be sampled as white and counted without a word.
    if (error.empty() && centresFromFile(options))
        error = OffPictureCentre(centres, picture.width(), picture.height(), targetsFileOf(job, options));
    PipelineResult result;
    if (error.empty()) {
        PipelineInput in;
        in.targets = centresFromFile(options) ? PipelineTargets::Given : pipelineTargets(options);
        in.centres = std::move(centres);
        in.stains = settings.stains;
        in.micronsPerPixel = microns;
        result = analysePixels(picture, options, settings, std::move(in));
        error = result.error;
    }
    const bool stain = result.stainsMeasured;
    if (stain)
        sayStainNotes(run, job.path, result, options);
    if (error.empty())
        error = writePictureFiles(job, row.name, options, settings, std::move(picture), result, microns, classes,
                                  outcome);
    if (error.empty() && result.unplacedCentres > 0 && options.targets == TargetSource::Detect)
        run.say("tintara-batch: warning: " + job.path + ": " + std::to_string(result.unplacedCentres) +
                " of the " + std::to_string(result.centresFound) + " objects found are left out: at most " +
                std::to_string(kMaxTargets) + " targets are placed on a picture");
    if (error.empty()) {
        FillSummaryNumbers(result.numbers, outcome.row);
        if (result.rows().empty()) {
            const std::string why =
                options.targets == TargetSource::Detect   ? "the detection found no object"
                : options.targets == TargetSource::Nuclei ? "no nucleus was found"
                : options.targets == TargetSource::Random
                    ? "the random pattern has no place on a picture of " + outcome.row.width + " x " +
                          outcome.row.height + " pixels"
                    : "the targets file gives none for it";
            markUnmeasured(outcome.row, job, why, run);
        }
    }
    if (error.empty() && stain)
        FillStainSummary(StainSetCellOf(result.stains.setCell, result.nuclei), result.stains.setup,
                         result.nuclei.scores, outcome.row);
    if (error.empty())
        outcome.row.calibration =
            SummaryCalibrationCells(microns, settings.diameter, area, static_cast<long long>(result.rows().size()),
                                    stain ? static_cast<long long>(result.nuclei.nuclei.size()) : -1);
    return outcome;
}

} // namespace tintara::batchjob
