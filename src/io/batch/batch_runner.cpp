#include "io/batch/batch_runner.h"

#include "core/analysis/batch_analysis.h"
#include "core/analysis/batch_csv.h"
#include "core/analysis/batch_progress.h"
#include "io/batch/batch_pictures.h"
#include "io/batch/summary_table.h"
#include "io/slide/slide_file.h"
#include "core/analysis/slide_fields.h"
#include "core/colour/sort_methods.h"
#include "core/detection/detection_setup_file.h"
#include "io/picture/image_pixels.h"
#include "io/picture/library_warnings.h"
#include "io/picture/picture_file.h"
#include "core/targets/random_targets.h"
#include "core/base/atomic_file.h"
#include "core/base/numbers.h"
#include "core/base/ini_profile.h"
#include "core/base/kept_file.h"
#include "core/base/temporary_files.h"
#include "core/base/version.h"
#include "core/program/shared_procedures.h"
#include "core/whitebalance/white_balance.h"
#include "core/colour/sort_setup_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <iterator>
#include <chrono>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace tintara {

namespace {

struct PictureJob {
    std::string path;
    std::string targetsFile; // with a folder of targets files: this picture's
};

std::vector<PictureJob> planJobs(const BatchOptions& options, const std::vector<std::string>& pictures)
{
    std::vector<PictureJob> jobs;
    for (const std::string& p : pictures) {
        PictureJob job{p, {}};
        if (options.targets == TargetSource::CsvFolder) {
            job.targetsFile = options.targetsCsv;
            if (job.targetsFile.back() != '/')
                job.targetsFile += '/';
            job.targetsFile += PictureStem(p) + ".csv";
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// The targets column of the summary.
std::string targetsSourceText(const BatchOptions& options, const PictureJob& job)
{
    switch (options.targets) {
    case TargetSource::Detect:
        return "detect";
    case TargetSource::Random:
        return "random:" + std::to_string(options.randomCount);
    case TargetSource::CsvFile:
        return options.targetsCsv;
    case TargetSource::CsvFolder:
        return job.targetsFile;
    }
    return {};
}

struct Outcome {
    std::string error;
    SummaryRow row;
};

bool writeOutput(const std::string& dir, const std::string& name, const std::string& bytes, std::string& error)
{
    std::string why;
    if (writeFileAtomic(dir + "/" + name, bytes, &why))
        return true;
    error = why;
    return false;
}

// The files a picture's analysis writes, for removing those of an earlier run when the picture
// fails now: the table then says it failed, and no older results beside it say otherwise.
void removeOutputs(const BatchOptions& options, const std::string& name)
{
    QDir dir(QString::fromStdString(options.outDir));
    const QString base = QString::fromStdString(name);
    for (const char* suffix : kOutputSuffixes) {
        const QString name = base + suffix;
        const QFileInfo info(dir.filePath(name));
        if (info.isFile() || info.isSymLink())
            dir.remove(name);
    }
}

// What every picture of a run shares, settled before the first one starts.
struct PictureSettings {
    const SortSetup& setup;
    int diameter;
    const std::vector<TargetCentre>& csvCentres;
};

// The state the workers of one run share: the next picture to hand out, the stop, the counts and
// the error stream. Pictures are handed out in the order they were given, and each one's row is
// put into the table as it is handed out ("not finished" until its files are written), so the
// table's new rows keep that order however many pictures are analysed at once and whichever
// finishes first.
class BatchRun {
public:
    BatchRun(const BatchOptions& options, const std::vector<PictureJob>& jobs, std::vector<std::string> names,
             std::string method, SummaryTable& summary, std::ostream& err, const BatchStopRequest& stop)
        : options_(options), jobs_(jobs), method_(std::move(method)), summary_(summary), err_(err), stop_(stop),
          started_(std::chrono::steady_clock::now()), names_(std::move(names))
    {
    }

    // The next picture to analyse, or none when all are handed out or the run is to stop.
    std::optional<size_t> take()
    {
        const std::lock_guard<std::mutex> lock(handOut_);
        if (stopSignal_ != 0 || tableFailed_ || next_ >= jobs_.size())
            return std::nullopt;
        if (const int signal = stop_ ? stop_() : 0) {
            stopSignal_ = signal;
            stoppedAt_ = next_;
            return std::nullopt;
        }
        const size_t k = next_++;
        if (!options_.quiet)
            say(ProgressLine(k + 1, jobs_.size(), jobs_[k].path, elapsedMilliseconds(), finished_.load()));

        // Until its files are written the table says so, should the run be stopped at once.
        SummaryRow pending = row(k);
        pending.error = "not finished: the run stopped while this picture was being analysed";
        if (const std::string why = summary_.put(pending); !why.empty()) {
            tableFailed_ = true;
            say("tintara-batch: " + why);
            return std::nullopt;
        }
        return k;
    }

    void finish(size_t k, const Outcome& outcome)
    {
        SummaryRow finished = outcome.row;
        if (outcome.error.empty()) {
            ++analysed_;
        } else {
            ++failed_;
            finished = row(k);
            finished.width = outcome.row.width;
            finished.height = outcome.row.height;
            finished.error = outcome.error;
            say("tintara-batch: " + jobs_[k].path + ": " + outcome.error);
        }
        ++finished_;
        if (const std::string why = summary_.put(finished); !why.empty()) {
            tableFailed_ = true;
            say("tintara-batch: " + why);
        }
    }

    // The summary row of picture k before its numbers are known.
    SummaryRow row(size_t k) const
    {
        SummaryRow r;
        r.file = jobs_[k].path;
        r.name = names_[k];
        r.method = method_;
        r.methodSetup = options_.methodSetup;
        r.targetsSource = targetsSourceText(options_, jobs_[k]);
        r.version = VersionNumber();
        r.diameter = std::to_string(diameter_);
        return r;
    }

    void setDiameter(int diameter) { diameter_ = diameter; }

    // The threads the fields of one whole slide are analysed on: the run's jobs shared among the
    // pictures analysed at once, so that no more fields than jobs are in memory together.
    void setFieldThreads(unsigned threads) { fieldThreads_ = std::max(1u, threads); }
    unsigned fieldThreads() const { return fieldThreads_; }

    // Whether the run is asked to stop, for a picture long in hand (a slide, between its fields);
    // the next take() then stops the run.
    bool stopAsked()
    {
        const std::lock_guard<std::mutex> lock(handOut_);
        return stopSignal_ != 0 || (stop_ && stop_() != 0);
    }

    // A line on the error stream, never cut into by another worker's.
    void say(const std::string& line)
    {
        const std::lock_guard<std::mutex> lock(say_);
        err_ << line << "\n";
    }

    // Ends the run: the stop notice, the closing line and the exit status.
    int close()
    {
        int signal = stopSignal_;
        if (signal != 0)
            say("tintara-batch: stopped after " + std::to_string(stoppedAt_) + " of " + std::to_string(jobs_.size()) +
                " pictures");
        if (!options_.quiet)
            say(ClosingLine(analysed_.load(), failed_.load(), elapsedMilliseconds()));
        if (tableFailed_)
            return kBatchSomeFailed;
        if (signal == 0 && stop_)
            signal = stop_();
        if (signal != 0)
            return 128 + signal;
        return failed_.load() > 0 ? kBatchSomeFailed : kBatchAllAnalysed;
    }

private:
    int64_t elapsedMilliseconds() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_)
            .count();
    }

    const BatchOptions& options_;
    const std::vector<PictureJob>& jobs_;
    const std::string method_;
    SummaryTable& summary_;
    std::ostream& err_;
    const BatchStopRequest& stop_;
    const std::chrono::steady_clock::time_point started_;

    std::mutex handOut_; // next_, stopSignal_, stoppedAt_ and the calls of stop_
    size_t next_ = 0;
    int stopSignal_ = 0;
    size_t stoppedAt_ = 0;
    std::atomic<bool> tableFailed_{false};
    std::atomic<size_t> finished_{0}, analysed_{0}, failed_{0};
    std::mutex say_;
    const std::vector<std::string> names_; // output names, one per picture
    int diameter_ = 0;
    unsigned fieldThreads_ = 1;
};

// White balance, targets and the analysis of a picture, or of a field of a slide, read into
// picture. centres holds the targets read from a file (given), else the random grid or detection
// places them here. With noTargets, a picture on which no target is placed is not analysed and
// noTargets is set (a field of a slide without nuclei); without it the analysis says why it fails.
std::string analysePixels(QImage& picture, const BatchOptions& options, const PictureSettings& settings,
                          std::vector<TargetCentre>& centres, bool given, PictureAnalysis& analysis,
                          bool* noTargets = nullptr)
{
    std::string error;
    const ImageView pixels(picture);
    if (options.whiteBalance) {
        // Each pixel is read before it is written, so the picture is corrected in place.
        ImageSurface corrected(picture);
        CorrectPicture(pixels, corrected, ComputeShifts(rgbColor(options.wbRed, options.wbGreen, options.wbBlue)));
    }
    if (!given) {
        if (options.targets == TargetSource::Random) {
            for (const GridPoint& p : RandomTargetPositions(picture.width(), picture.height(), options.randomCount))
                centres.push_back({p.x, p.y});
        } else if (options.targets == TargetSource::Detect) {
            error = DetectTargetCentres(picture, options, centres);
        }
    }
    if (!error.empty())
        return error;
    if (noTargets && centres.empty()) {
        *noTargets = true;
        return {};
    }
    QTemporaryDir work;
    if (!work.isValid())
        return "cannot create a temporary folder";
    const TemporaryGuard removedOnStop(work.path().toStdString());
    AnalysePicture(pixels, centres, settings.diameter, settings.setup, work.path().toStdString(), analysis);
    if (!analysis.ok)
        error = analysis.error;
    return error;
}

// The targets a file gives for a picture (one file for all, or the picture's own); an error text,
// empty on success.
std::string givenCentres(const PictureJob& job, const BatchOptions& options, const PictureSettings& settings,
                         BatchRun& run, std::vector<TargetCentre>& centres)
{
    std::string error;
    if (options.targets == TargetSource::CsvFile) {
        centres = settings.csvCentres;
    } else if (options.targets == TargetSource::CsvFolder) {
        if (!ReadTargetCentres(job.targetsFile, centres, error))
            return error;
        if (centres.empty())
            return "the targets file " + job.targetsFile + " holds no target";
        if (centres.size() > static_cast<size_t>(kMaxTargets))
            run.say("tintara-batch: warning: " + job.path + ": " + std::to_string(centres.size() - kMaxTargets) +
                    " of the " + std::to_string(centres.size()) + " target lines of " + job.targetsFile +
                    " are dropped: at most " + std::to_string(kMaxTargets) + " targets are placed on a picture");
    }
    return error;
}

bool centresFromFile(const BatchOptions& options)
{
    return options.targets == TargetSource::CsvFile || options.targets == TargetSource::CsvFolder;
}

// A picture or slide on which no target was placed was analysed, but nothing was measured: its
// numbers are 0 of nothing. The run says so, and the row's error column marks it, while it still
// counts as analysed.
void markUnmeasured(SummaryRow& row, const PictureJob& job, const std::string& why, BatchRun& run)
{
    row.error = "no target was placed (" + why + "), so nothing was measured";
    run.say("tintara-batch: warning: " + job.path + ": " + row.error);
}

// The targets file a picture's centres were read from.
const std::string& targetsFileOf(const PictureJob& job, const BatchOptions& options)
{
    return options.targets == TargetSource::CsvFolder ? job.targetsFile : options.targetsCsv;
}

// What one field of a slide gives: its targets, on the field, and why it failed.
struct FieldResult {
    std::vector<TargetRow> targets;
    std::string error;
};

// The fields of one slide being analysed: handed out in order, to as many threads as the run
// gives the slide, each thread with its own reading of the slide.
class SlideFieldRun {
public:
    SlideFieldRun(const PictureJob& job, const BatchOptions& options, const PictureSettings& settings, BatchRun& run,
                  std::vector<SlideField>& fields, const std::vector<TargetCentre>& slideCentres)
        : job_(job), options_(options), settings_(settings), run_(run), fields_(fields), slideCentres_(slideCentres),
          results_(fields.size()), started_(std::chrono::steady_clock::now()), lastLine_(started_)
    {
    }

    // Analyses every field on threads threads (the calling one with the slide it opened), and
    // gives the slide's error: the first failed field's in field order, as one thread would have
    // met it, else "not finished" when a stop came first.
    std::string analyse(SlideFile& slide, unsigned threads)
    {
        std::vector<std::thread> extra;
        for (unsigned i = 1; i < threads && i < fields_.size(); ++i) {
            try {
                extra.emplace_back([this] {
                    // OpenSlide reads one slide from several threads; a reading of its own keeps
                    // each thread's errors its own. One that cannot open leaves its share to the rest.
                    try {
                        SlideFile own;
                        if (own.open(job_.path))
                            work(own);
                    } catch (const std::exception& e) {
                        // On a thread of its own an escaping exception would end the program.
                        const std::lock_guard<std::mutex> lock(mutex_);
                        halted_ = true;
                        if (threadFailure_.empty())
                            threadFailure_ = std::string("the analysis stopped: ") + e.what();
                    }
                });
            } catch (const std::system_error&) {
                break; // the system has no more threads to give: the ones started do the work
            }
        }
        std::exception_ptr failure;
        try {
            work(slide);
        } catch (...) {
            // Not before the other threads are done with the fields they share.
            failure = std::current_exception();
            const std::lock_guard<std::mutex> lock(mutex_);
            halted_ = true;
        }
        for (std::thread& t : extra)
            t.join();
        if (failure)
            std::rethrow_exception(failure);
        if (!threadFailure_.empty())
            return threadFailure_;
        for (size_t k = 0; k < fields_.size(); ++k)
            if (!results_[k].error.empty())
                return "field at " + std::to_string(fields_[k].x) + "," + std::to_string(fields_[k].y) + ": " +
                       results_[k].error;
        if (stopped_ || next_ < fields_.size())
            return "not finished: the run stopped while this slide was being analysed";
        return {};
    }

    // Every field's targets, field after field, numbered on and placed on the level.
    std::vector<TargetRow> targets()
    {
        std::vector<TargetRow> all;
        for (size_t k = 0; k < fields_.size(); ++k) {
            for (TargetRow& target : results_[k].targets) {
                target.id = static_cast<int>(all.size()) + 1;
                target.x += static_cast<double>(fields_[k].x);
                target.y += static_cast<double>(fields_[k].y);
                all.push_back(std::move(target));
            }
            results_[k].targets = {};
        }
        return all;
    }

private:
    std::optional<size_t> take()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (halted_ || next_ >= fields_.size())
            return std::nullopt;
        if (run_.stopAsked()) {
            stopped_ = halted_ = true;
            return std::nullopt;
        }
        return next_++;
    }

    void done(size_t k)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!results_[k].error.empty())
            halted_ = true; // the fields in hand are finished, no new one is started
        ++done_;
        if (options_.quiet)
            return;
        // A line a second at most, and the last one.
        const auto now = std::chrono::steady_clock::now();
        if (done_ < fields_.size() && now - lastLine_ < std::chrono::seconds(1))
            return;
        lastLine_ = now;
        run_.say(FieldProgressLine(
            done_, fields_.size(), job_.path,
            std::chrono::duration_cast<std::chrono::milliseconds>(now - started_).count()));
    }

    void work(SlideFile& slide)
    {
        while (const std::optional<size_t> k = take()) {
            try {
                results_[*k].error = analyseField(slide, fields_[*k], results_[*k].targets);
            } catch (const std::bad_alloc&) {
                results_[*k].error = "not enough memory for the field";
            } catch (const std::exception& e) {
                results_[*k].error = std::string("the analysis stopped: ") + e.what();
            }
            done(*k);
        }
    }

    // One field: judged on the smallest level, read alone and analysed as a picture of its size.
    std::string analyseField(SlideFile& slide, SlideField& field, std::vector<TargetRow>& targets)
    {
        const PictureBeingRead named(QString::fromStdString(job_.path)); // on this field's thread
        const std::vector<SlideLevel>& levels = slide.levels();
        const SlideLevel& level = levels[static_cast<size_t>(field.level)];
        const int smallest = static_cast<int>(levels.size()) - 1;
        const double toSmallest = level.downsample / levels.back().downsample;
        // Background is judged where it costs least: the field's place on the smallest level.
        const auto sx = static_cast<int64_t>(static_cast<double>(field.x) * toSmallest);
        const auto sy = static_cast<int64_t>(static_cast<double>(field.y) * toSmallest);
        const int sw = std::max(1, static_cast<int>(static_cast<double>(field.width) * toSmallest + 0.5));
        const int sh = std::max(1, static_cast<int>(static_cast<double>(field.height) * toSmallest + 0.5));
        const QImage overview = slide.readRegion(smallest, sx, sy, sw, sh);
        if (overview.isNull())
            return slide.error();
        if (NearWhiteShare(overview) > options_.tissueThreshold) {
            field.skipped = true;
            return {};
        }
        QImage picture = slide.readRegion(field.level, field.x, field.y, field.width, field.height);
        if (picture.isNull())
            return slide.error();
        const bool fromFile = centresFromFile(options_);
        std::vector<TargetCentre> centres;
        if (fromFile)
            for (const TargetCentre& c : slideCentres_)
                if (c.x >= static_cast<double>(field.x) && c.x < static_cast<double>(field.x + field.width) &&
                    c.y >= static_cast<double>(field.y) && c.y < static_cast<double>(field.y + field.height))
                    centres.push_back({c.x - static_cast<double>(field.x), c.y - static_cast<double>(field.y)});
        PictureAnalysis analysis;
        // A field without a target (none detected, none in the targets file) counts nothing.
        bool noTargets = false;
        const std::string error = analysePixels(picture, options_, settings_, centres, fromFile, analysis, &noTargets);
        if (!error.empty())
            return error;
        if (noTargets) {
            field.numbers.targets = "0";
            return {};
        }
        FillSummaryRow(analysis, field.numbers);
        if (analysis.unplacedCentres > 0 && options_.targets == TargetSource::Detect)
            run_.say("tintara-batch: warning: " + job_.path + ": the field at " + std::to_string(field.x) + "," +
                     std::to_string(field.y) + ": " + std::to_string(analysis.unplacedCentres) + " of the " +
                     std::to_string(centres.size()) + " objects found are left out: at most " +
                     std::to_string(kMaxTargets) + " targets are placed on a field");
        targets = std::move(analysis.rows);
        return {};
    }

    const PictureJob& job_;
    const BatchOptions& options_;
    const PictureSettings& settings_;
    BatchRun& run_;
    std::vector<SlideField>& fields_;             // each written by the thread that took it
    const std::vector<TargetCentre>& slideCentres_;
    std::vector<FieldResult> results_;            // likewise
    const std::chrono::steady_clock::time_point started_;

    std::mutex mutex_; // what follows
    size_t next_ = 0, done_ = 0;
    bool halted_ = false, stopped_ = false;
    std::string threadFailure_; // what ended a thread outside a field
    std::chrono::steady_clock::time_point lastLine_;
};

// The level a slide is analysed at: --level, or the one nearest --mpp. An error text, empty on
// success.
std::string chooseLevel(const SlideFile& slide, const BatchOptions& options, int& level)
{
    const std::vector<SlideLevel>& levels = slide.levels();
    level = options.level;
    if (options.mpp > 0) {
        const double microns = slide.micronsPerPixel();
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

// A whole slide, field by field, on the threads the run gives it: each field read alone,
// judged on the smallest level, and analysed as a picture of its size; the fields' table, the
// slide's summary numbers and, with --annotate, its overview.
Outcome analyseSlide(const PictureJob& job, const SummaryRow& row, const BatchOptions& options,
                     const PictureSettings& settings, BatchRun& run)
{
    Outcome outcome;
    outcome.row = row;
    std::string& error = outcome.error;
    // What libtiff says under OpenSlide names the slide.
    const PictureBeingRead named(QString::fromStdString(job.path));
    SlideFile slide;
    if (!slide.open(job.path)) {
        error = slide.error();
        return outcome;
    }
    error = ImplausibleSlide(job.path, slide.levels().front().width, slide.levels().front().height);
    if (!error.empty())
        return outcome;
    int levelIndex = 0;
    error = chooseLevel(slide, options, levelIndex);
    if (!error.empty())
        return outcome;
    const SlideLevel& level = slide.levels()[static_cast<size_t>(levelIndex)];
    error = FieldBeyondMemory(std::min<int64_t>(options.fieldWidth, level.width),
                              std::min<int64_t>(options.fieldHeight, level.height), run.fieldThreads(),
                              MaxPicturePixels());
    if (!error.empty())
        return outcome;
    if (options.mpp > 0 && !options.quiet)
        run.say("tintara-batch: " + job.path + ": level " + std::to_string(levelIndex) + " is analysed, " +
                formatSingle(slide.micronsPerPixel() * level.downsample) + " microns per pixel");
    outcome.row.width = std::to_string(level.width);
    outcome.row.height = std::to_string(level.height);

    std::vector<TargetCentre> slideCentres;
    if (centresFromFile(options)) {
        error = givenCentres(job, options, settings, run, slideCentres);
        if (error.empty())
            error = OffPictureCentre(slideCentres, static_cast<double>(level.width), static_cast<double>(level.height),
                                     targetsFileOf(job, options));
        if (!error.empty())
            return outcome;
    }
    std::vector<SlideField> fields =
        CutIntoFields(level.width, level.height, options.fieldWidth, options.fieldHeight, levelIndex);
    SlideFieldRun fieldRun(job, options, settings, run, fields, slideCentres);
    error = fieldRun.analyse(slide, run.fieldThreads());
    if (!error.empty())
        return outcome;
    const std::string& dir = options.outDir;
    if (writeOutput(dir, row.name + ".fields.csv", FieldsCsv(fields), error) &&
        writeOutput(dir, row.name + ".targets.csv", TargetsCsv(fieldRun.targets(), job.path), error) &&
        !options.annotate.empty())
        error = WriteSlideOverview(slide, fields, levelIndex, options.annotate,
                                   dir + "/" + row.name + ".overview." + options.annotate);
    if (error.empty()) {
        FillSlideSummary(fields, settings.setup, outcome.row);
        if (leadingInteger(outcome.row.targets) == 0) {
            const auto background = std::count_if(fields.begin(), fields.end(), [](const SlideField& f) { return f.skipped; });
            const std::string why = static_cast<size_t>(background) == fields.size()
                                        ? "all " + std::to_string(fields.size()) + " fields were taken for background"
                                        : "none was found in the " + std::to_string(fields.size() - background) +
                                              " fields analysed";
            markUnmeasured(outcome.row, job, why, run);
        }
    }
    return outcome;
}

// The whole job of one picture: read, white balance, targets, analysis and its files. Runs on
// any worker; it shares nothing with the others but the read-only settings and the error stream.
Outcome analyseOne(const PictureJob& job, const SummaryRow& row, const BatchOptions& options,
                   const PictureSettings& settings, BatchRun& run)
{
    if (IsWholeSlide(job.path))
        return analyseSlide(job, row, options, settings, run);
    Outcome outcome;
    outcome.row = row;
    std::string& error = outcome.error;
    // The decoded picture is the one the analysis works on, read and corrected where it lies: the
    // memory a picture takes is its 4 bytes per pixel, once.
    PictureReadResult read = ReadPictureFile(QString::fromStdString(job.path));
    QImage picture = std::move(read.image);
    for (const QString& note : read.notes)
        run.say("tintara-batch: " + job.path + ": note: " + note.toStdString());
    if (picture.isNull())
        error = read.error.isEmpty() ? "not a readable picture" : read.error.toStdString();
    if (!picture.isNull()) {
        outcome.row.width = std::to_string(picture.width());
        outcome.row.height = std::to_string(picture.height());
    }

    std::vector<TargetCentre> centres;
    if (error.empty())
        error = givenCentres(job, options, settings, run, centres);
    // A target off the picture would be sampled as white and counted without a word.
    if (error.empty() && centresFromFile(options))
        error = OffPictureCentre(centres, picture.width(), picture.height(), targetsFileOf(job, options));
    PictureAnalysis analysis;
    if (error.empty())
        error = analysePixels(picture, options, settings, centres, centresFromFile(options), analysis);
    if (error.empty()) {
        const std::string& dir = options.outDir;
        const std::string& name = row.name;
        if (writeOutput(dir, name + ".results.txt", analysis.resultsText, error) &&
            writeOutput(dir, name + ".histosc.txt", analysis.histoscoreText, error) &&
            writeOutput(dir, name + ".html", analysis.reportHtml, error) &&
            writeOutput(dir, name + ".targets.csv", TargetsCsv(analysis.rows, job.path), error) &&
            !options.annotate.empty())
            error = WriteAnnotatedPicture(std::move(picture), analysis, options.annotate,
                                          dir + "/" + name + ".annotated." + options.annotate);
    }
    if (error.empty() && analysis.unplacedCentres > 0 && options.targets == TargetSource::Detect)
        run.say("tintara-batch: warning: " + job.path + ": " + std::to_string(analysis.unplacedCentres) +
                " of the " + std::to_string(centres.size()) + " objects found are left out: at most " +
                std::to_string(kMaxTargets) + " targets are placed on a picture");
    if (error.empty()) {
        FillSummaryRow(analysis, outcome.row);
        if (analysis.rows.empty()) {
            const std::string why =
                options.targets == TargetSource::Detect
                    ? "the detection found no object"
                    : "the random pattern has no place on a picture of " + outcome.row.width + " x " + outcome.row.height +
                          " pixels";
            markUnmeasured(outcome.row, job, why, run);
        }
    }
    return outcome;
}

// The pictures named by --from, added after those of the command line. False, with the reason on
// err, when the list cannot be read or no picture is given at all.
bool addListedPictures(BatchOptions& options, std::ostream& err, std::istream* input)
{
    if (options.fromList.empty())
        return true;
    std::string text;
    if (options.fromList == "-") {
        std::istream& in = input ? *input : std::cin;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        // Read as a stream, so that a pipe (a shell's "<(...)") serves as well as a file.
        std::ifstream in(options.fromList, std::ios::binary);
        if (!in || QFileInfo(QString::fromStdString(options.fromList)).isDir()) {
            err << "tintara-batch: cannot read the list of pictures " << options.fromList << "\n";
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::vector<std::string> listed = PictureListLines(text);
    options.pictures.insert(options.pictures.end(), listed.begin(), listed.end());
    if (options.pictures.empty()) {
        err << "tintara-batch: no picture given: the list " << options.fromList << " names none\n";
        return false;
    }
    return true;
}

} // namespace

int RunBatch(const BatchOptions& given, std::ostream& err, const BatchStopRequest& stop, std::istream* input)
{
    BatchOptions options = given;
    if (options.targets == TargetSource::CsvFile && QFileInfo(QString::fromStdString(options.targetsCsv)).isDir())
        options.targets = TargetSource::CsvFolder;
    if (options.targets == TargetSource::CsvFolder &&
        !QFileInfo(QString::fromStdString(options.targetsCsv)).isDir()) {
        err << "tintara-batch: the targets folder " << options.targetsCsv << " does not exist\n";
        return kBatchUsageError;
    }
    if (!addListedPictures(options, err, input))
        return kBatchUsageError;
    std::string setupText;
    if (const std::string why = WhyTextFileCannotBeRead(options.methodSetup, setupText); !why.empty()) {
        err << "tintara-batch: cannot read the sort-method setup file " << options.methodSetup << ": " << why << "\n";
        return kBatchUsageError;
    }
    const auto setup = ReadSortSetupFile(options.methodSetup);
    if (!setup) {
        err << "tintara-batch: cannot read the sort-method setup file " << options.methodSetup << "\n";
        return kBatchUsageError;
    }
    if (setup->method == 0 && SortSetupSavedUnsorted(options.methodSetup)) {
        err << "tintara-batch: the setup file " << options.methodSetup
            << " was saved under the unsorted view (\"" << MethodCaption(0)
            << "\"), which sorts nothing; choose a sort method's tab in the Sort methods window, set its readers"
               " and save the setup file there\n";
        return kBatchUsageError;
    }
    if (setup->method == 0 || !isSortMethod(setup->method)) {
        err << "tintara-batch: the setup file " << options.methodSetup << " names no sort method\n";
        return kBatchUsageError;
    }
    // A type with one border reader and not the other fails every picture with the same message;
    // it is said once, naming the file.
    for (size_t t = 0; t < 6; ++t)
        if ((setup->left[t] == kUnsetColor) != (setup->right[t] == kUnsetColor)) {
            err << "tintara-batch: the setup file " << options.methodSetup << " cannot be used: type " << t + 1
                << " of its sort method has a " << (setup->left[t] == kUnsetColor ? "right" : "left")
                << " border reader but no valid " << (setup->left[t] == kUnsetColor ? "left" : "right")
                << " one (a colour value from 0 to 16777215)\n";
            return kBatchUsageError;
        }
    const int diameter = options.diameterGiven ? options.diameter : SortSetupDiameter(*setup).value_or(12);
    std::vector<TargetCentre> csvCentres;
    if (options.targets == TargetSource::CsvFile) {
        std::string error;
        if (!ReadTargetCentres(options.targetsCsv, csvCentres, error)) {
            err << "tintara-batch: " << error << "\n";
            return kBatchUsageError;
        }
        if (csvCentres.empty()) {
            err << "tintara-batch: the targets file " << options.targetsCsv << " holds no target\n";
            return kBatchUsageError;
        }
        if (csvCentres.size() > static_cast<size_t>(kMaxTargets))
            err << "tintara-batch: warning: " << csvCentres.size() - kMaxTargets << " of the "
                << csvCentres.size() << " target lines of " << options.targetsCsv
                << " are dropped (every line after the " << kMaxTargets
                << "th target): at most " << kMaxTargets << " targets are placed on a picture\n";
    }
    if (options.targets == TargetSource::Random && options.randomCount > kMaxTargets)
        err << "tintara-batch: warning: random:" << options.randomCount << " asks for more than " << kMaxTargets
            << " targets; the grid stops at " << kMaxTargets << ", the most placed on a picture\n";
    if (options.targets == TargetSource::Detect) {
        // Detection without etalon colours would take the whole picture for one object.
        const std::string detectSetup = options.detectSetup.empty() ? options.methodSetup : options.detectSetup;
        std::string detectText;
        if (const std::string why = WhyTextFileCannotBeRead(detectSetup, detectText); !why.empty()) {
            err << "tintara-batch: cannot read the auto-detect setup file " << detectSetup << ": " << why << "\n";
            return kBatchUsageError;
        }
        if (const double scale = ReadWorkingScale(detectSetup); scale > 0) {
            if (!options.quiet)
                err << "tintara-batch: detection works on each picture and field at scale " << formatSingle(scale)
                    << ", the scale " << detectSetup << " records for its sizes\n";
        } else if (!GetPrivateProfileKeys(kAutoDetectSection, detectSetup).empty()) {
            err << "tintara-batch: warning: the auto-detect setup file " << detectSetup
                << " does not record the scale its sizes were set at (" << kWorkingScaleKey
                << "), so each picture or field is scaled as the detection window scales a picture of its width,"
                   " and what is found depends on that width; save the setup from the detection window again to"
                   " record it\n";
        }
        if (GetPrivateProfileKeys(kAutoDetectSection, detectSetup).empty()) {
            err << "tintara-batch: " << detectSetup << " holds no detection settings (section " << kAutoDetectSection
                << "); give them with --detect-setup, or choose --targets random or a CSV file\n";
            return kBatchUsageError;
        }
    }
    if (!QDir().mkpath(QString::fromStdString(options.outDir))) {
        err << "tintara-batch: cannot create the output folder " << options.outDir << "\n";
        return kBatchUsageError;
    }

    const std::vector<PictureJob> jobs = planJobs(options, options.pictures);
    const PictureSettings settings{*setup, diameter, csvCentres};
    const bool ownTable = !options.summaryPath.empty();
    SummaryTable summary(ownTable ? options.summaryPath : options.outDir + "/summary.csv", ownTable);
    // All names are settled before any picture starts, in the order given, so they depend neither
    // on the number of jobs nor on which picture finishes first.
    std::vector<std::string> names;
    if (const std::string why = ClaimOutputNames(options.outDir, options.pictures, names); !why.empty()) {
        err << "tintara-batch: " << why << "\n";
        return kBatchSomeFailed;
    }
    BatchRun run(options, jobs, std::move(names), MethodCaption(setup->method), summary, err, stop);
    run.setDiameter(diameter);

    const unsigned jobsGiven =
        std::max(1u, options.jobs > 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency());
    const unsigned workers = std::min<unsigned>(jobsGiven, static_cast<unsigned>(std::max<size_t>(jobs.size(), 1)));
    run.setFieldThreads(jobsGiven / workers);
    auto work = [&] {
        while (const std::optional<size_t> k = run.take()) {
            Outcome outcome;
            try {
                outcome = analyseOne(jobs[*k], run.row(*k), options, settings, run);
            } catch (const std::bad_alloc&) {
                outcome.error = "not enough memory for the picture";
            } catch (const std::exception& e) {
                // On a worker thread an escaping exception would end the whole program.
                outcome.error = std::string("the analysis stopped: ") + e.what();
            }
            if (!outcome.error.empty())
                removeOutputs(options, run.row(*k).name);
            run.finish(*k, outcome);
        }
    };
    // The calling thread is one of the workers, so one job runs the pictures where it always did.
    std::vector<std::thread> extra;
    for (unsigned i = 1; i < workers; ++i) {
        try {
            extra.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the system has no more threads to give: the ones started do the work
        }
    }
    work();
    for (std::thread& t : extra)
        t.join();
    return run.close();
}

int RunNames(const BatchOptions& given, std::ostream& out, std::ostream& err, std::istream* input)
{
    BatchOptions options = given;
    if (!addListedPictures(options, err, input))
        return kBatchUsageError;
    if (!QDir().mkpath(QString::fromStdString(options.outDir))) {
        err << "tintara-batch: cannot create the output folder " << options.outDir << "\n";
        return kBatchUsageError;
    }
    std::vector<std::string> names;
    if (const std::string why = ClaimOutputNames(options.outDir, options.pictures, names); !why.empty()) {
        err << "tintara-batch: " << why << "\n";
        return kBatchSomeFailed;
    }
    std::vector<OutputName> table;
    for (size_t k = 0; k < names.size(); ++k)
        table.push_back({names[k], options.pictures[k]});
    out << OutputNamesCsv(table);
    return kBatchAllAnalysed;
}

int RunMerge(const BatchOptions& options, std::ostream& err)
{
    std::vector<SummaryRow> rows;
    for (const std::string& path : options.mergeInputs) {
        std::string text;
        std::vector<SummaryRow> more;
        if (ReadRegularFile(path, kMaxSummaryBytes, text) != FileReadStatus::Ok) {
            err << "tintara-batch: cannot read the table " << path << "\n";
            return kBatchSomeFailed;
        }
        if (!ParseSummaryCsv(text, more)) {
            err << "tintara-batch: " << path << " is not a summary table of tintara-batch\n";
            return kBatchSomeFailed;
        }
        rows.insert(rows.end(), more.begin(), more.end());
    }
    SummaryTable table(options.mergeOutput, true);
    if (const std::string why = table.putAll(rows); !why.empty()) {
        err << "tintara-batch: " << why << "\n";
        return kBatchSomeFailed;
    }
    return kBatchAllAnalysed;
}

int RunBatchCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        const BatchStopRequest& stop, std::istream* input)
{
    const BatchParse parsed = parseBatchArguments(args);
    if (!parsed.options) {
        err << "tintara-batch: " << parsed.error << "\nTry 'tintara-batch --help'.\n";
        return kBatchUsageError;
    }
    if (parsed.options->help) {
        out << (parsed.options->merge   ? batchMergeHelpText()
                : parsed.options->names ? batchNamesHelpText()
                                        : batchHelpText());
        return kBatchAllAnalysed;
    }
    if (parsed.options->version) {
        out << VersionLine("tintara-batch");
        return kBatchAllAnalysed;
    }
    if (parsed.options->merge)
        return RunMerge(*parsed.options, err);
    if (parsed.options->names)
        return RunNames(*parsed.options, out, err, input);
    return RunBatch(*parsed.options, err, stop, input);
}

} // namespace tintara
