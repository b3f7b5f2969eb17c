#pragma once
// What the jobs of a tintara-batch run share: the picture job as it is handed out, what every
// picture of a run shares, a picture's outcome, and the steps the picture job and the slide job
// both take. The run (batch_run.h), its set-up (run_setup.cpp), the target sources
// (target_sources.cpp), the staged outputs (staged_outputs.h), the picture job (picture_job.cpp)
// and the slide job (slide_job.cpp) each have a file of their own.
#include "core/analysis/batch_analysis.h"
#include "core/analysis/batch_csv.h"
#include "core/analysis/batch_options.h"
#include "core/analysis/batch_stains.h"
#include "core/analysis/picture_pipeline.h"
#include "core/colour/sort_setup_file.h"
#include "io/batch/batch_pictures.h"
#include "io/batch/batch_status.h"
#include "io/batch/folder_lock.h"
#include "io/batch/summary_table.h"

#include <QImage>

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tintara {
class SlideFile;
}

namespace tintara::batchjob {

// Tells the run's step hook (SetBatchStepHook) that a step was taken.
void step(const char* name, const std::string& what);

struct PictureJob {
    std::string path;        // as given: read from, and named in messages
    std::string file;        // its canonical path: the picture's identity in the tables
    std::string targetsFile; // with a folder of targets files: this picture's
};

class StagedOutputs;
class BatchRun;

struct Outcome {
    std::string error;
    SummaryRow row;
    std::optional<std::string> pictureSha256; // of the picture's file, when it could be read
    // The picture's files, written beside their places and not yet in them: they are put in place
    // once the run's journal holds the picture.
    std::shared_ptr<StagedOutputs> staged;
};

// What every picture of a run shares, settled before the first one starts.
struct PictureSettings {
    const SortSetup& setup;
    int diameter;
    const std::vector<TargetCentre>& csvCentres;
    const BatchStains& stains;
    // The one targets file gives its centres in micrometres and no --pixel-size was given: it is
    // read for each picture with that picture's own pixel size.
    bool csvInMicrons = false;
    // The detection's setup, read once before the first picture.
    const BatchDetection* detection = nullptr;
    // The one targets file is a table of many pictures: each picture takes its own rows.
    bool csvPerPicture = false;
    // The class of each of csvCentres, where the file gives any (QuPath's classification).
    std::vector<std::string> csvClasses;
};

// ---- target sources (target_sources.cpp)

std::vector<PictureJob> planJobs(const BatchOptions& options, const std::vector<std::string>& pictures);

// The targets column of the summary.
std::string targetsSourceText(const BatchOptions& options, const PictureJob& job);

// Whether a targets file is GeoJSON (it begins with "{" or "[").
bool geoJsonFile(const std::string& path);

// The targets a file gives for a picture (one file for all, or the picture's own); an error text,
// empty on success.
std::string givenCentres(const PictureJob& job, const BatchOptions& options, const PictureSettings& settings,
                         BatchRun& run, std::vector<TargetCentre>& centres, double microns = 0,
                         std::vector<std::string>* classes = nullptr);

bool centresFromFile(const BatchOptions& options);

// A picture or slide on which no target was placed was analysed, but nothing was measured: its
// numbers are 0 of nothing. The run says so, and the row's error column marks it, while it still
// counts as analysed.
void markUnmeasured(SummaryRow& row, const PictureJob& job, const std::string& why, BatchRun& run);

// The targets file a picture's centres were read from.
const std::string& targetsFileOf(const PictureJob& job, const BatchOptions& options);

// ---- the picture job (picture_job.cpp)

// The white --wb asks to balance to, if any.
std::optional<ColorValue> whiteOf(const BatchOptions& options);

// The correction --wb asks for, made in place.
void whiteBalance(QImage& picture, const BatchOptions& options);

// Where the run's targets come from, for a picture whose centres no file gives.
PipelineTargets pipelineTargets(const BatchOptions& options);

// The analysis of a picture, or of a field of a slide, read into picture: in names what the
// picture brings (its targets' source and centres, its stains, its pixel size); the run adds its
// white balance, sort setup, diameter and detection, and the picture's pixels.
PipelineResult analysePixels(QImage& picture, const BatchOptions& options, const PictureSettings& settings,
                             PipelineInput in);

// What the stain measurement of a picture has to say: why its stains were not estimated, an
// estimated vector far from its stain, and nuclei beyond the targets' limit.
void sayStainNotes(BatchRun& run, const std::string& path, const PipelineResult& stain, const BatchOptions& options);

// The whole job of one picture (or, for a whole slide, analyseSlide's): read, white balance,
// targets, analysis and its files. Runs on any worker; it shares nothing with the others but the
// read-only settings and the error stream.
Outcome analyseOne(const PictureJob& job, const SummaryRow& row, const BatchOptions& options,
                   const PictureSettings& settings, BatchRun& run);

// ---- the slide job (slide_job.cpp)

// A whole slide, field by field, on the threads the run gives it: each field read alone,
// judged on the smallest level, and analysed as a picture of its size; the fields' table, the
// slide's summary numbers and, with --annotate, its overview.
Outcome analyseSlide(const PictureJob& job, const SummaryRow& row, const BatchOptions& options,
                     const PictureSettings& settings, BatchRun& run);

// ---- the run's set-up (run_setup.cpp)

// The pictures named by --from, added after those of the command line. False, with the reason on
// err, when the list cannot be read or no picture is given at all.
bool addListedPictures(BatchOptions& options, std::ostream& err, std::istream* input);

bool isFolder(const std::string& path);

// Each folder among the pictures given stands for the pictures directly in it, by their
// extension, sorted by file name byte for byte, so the order and the output names do not depend on
// the locale or the file system. Every name the folder holds is read as its bytes, whatever the
// encoding it was written in. What is left out (files that are no pictures by their extension,
// hidden files, which are the system's or another program's, and subfolders and anything that is
// no regular file) is said, a line for each folder. False, with the reason on err, when no picture
// is left.
bool expandFolders(BatchOptions& options, std::ostream& err);

// The sort-method setup of the run, read once into bytes and checked: nothing, with the reason on
// err, when it cannot be used.
std::optional<SortSetup> ReadRunMethodSetup(const BatchOptions& options, std::ostream& err, std::string& bytes);

// A type with one border reader and not the other fails every picture with the same message;
// it is said once on err, naming the file. False when the setup has one.
bool CheckBorderReaders(const BatchOptions& options, const SortSetup& setup, std::ostream& err);

// The targets file of --targets FILE read once for every picture: false, with the reason on err,
// when it cannot be used. inMicrons: its centres are in micrometres, read again for each picture
// with that picture's pixel size. context: what the file said of itself (its notes, the classes
// of its objects, the column naming each row's picture in a table of many pictures).
bool ReadRunCentres(const BatchOptions& options, std::ostream& err, std::vector<TargetCentre>& centres,
                    bool& inMicrons, TargetsFileContext& context);

// The detection's setup read once (the sort-method setup's bytes when it is that file, else into
// detectBytes) and checked before the first picture; false with the reason on err.
bool SettleRunDetection(const BatchOptions& options, std::ostream& err, const std::string& methodBytes,
                        std::string& detectBytes, BatchDetection& detection);

// The runs of this machine into the output folder that were killed outright: their entries added
// to the record, and the pictures whose files they were putting in place finished, their files
// moved to their places and their rows put, so that no file is left without its row. Their
// journals, for the caller to remove once their temporary files are swept from the folder.
std::vector<std::string> finishKilledRuns(const BatchOptions& options, SummaryTable& summary, const LockWait& wait,
                                          std::ostream& err);

} // namespace tintara::batchjob
