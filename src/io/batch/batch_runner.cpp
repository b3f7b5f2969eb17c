#include "io/batch/batch_runner.h"

#include "core/analysis/batch_analysis.h"
#include "core/analysis/batch_csv.h"
#include "core/analysis/batch_progress.h"
#include "io/batch/batch_pictures.h"
#include "io/batch/summary_table.h"
#include "core/colour/sort_methods.h"
#include "core/detection/detection_setup_file.h"
#include "io/picture/image_pixels.h"
#include "io/picture/picture_file.h"
#include "core/targets/random_targets.h"
#include "core/base/atomic_file.h"
#include "core/base/ini_profile.h"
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
#include <chrono>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

namespace tintara {

namespace {

struct PictureJob {
    std::string path;
    std::string stem; // output file names start with it
};

// Output names: the file name without its extension, or the whole file name where two pictures
// would otherwise share one.
std::vector<PictureJob> planJobs(const std::vector<std::string>& pictures)
{
    std::vector<PictureJob> jobs;
    std::set<std::string> used;
    for (const std::string& p : pictures) {
        const QFileInfo info(QString::fromStdString(p));
        std::string stem = info.completeBaseName().toStdString();
        if (stem.empty() || used.count(stem))
            stem = info.fileName().toStdString();
        for (int n = 2; used.count(stem); ++n)
            stem = info.fileName().toStdString() + "-" + std::to_string(n);
        used.insert(stem);
        jobs.push_back({p, stem});
    }
    return jobs;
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
void removeOutputs(const BatchOptions& options, const std::string& stem)
{
    QDir dir(QString::fromStdString(options.outDir));
    const QString base = QString::fromStdString(stem);
    for (const char* suffix : {".results.txt", ".histosc.txt", ".html", ".targets.csv", ".annotated.bmp",
                               ".annotated.jpg", ".annotated.gif", ".annotated.png", ".annotated.tif"}) {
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
    BatchRun(const BatchOptions& options, const std::vector<PictureJob>& jobs, std::string method,
             SummaryTable& summary, std::ostream& err, const BatchStopRequest& stop)
        : options_(options), jobs_(jobs), method_(std::move(method)), summary_(summary), err_(err), stop_(stop),
          started_(std::chrono::steady_clock::now())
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
        r.method = method_;
        return r;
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
};

// The whole job of one picture: read, white balance, targets, analysis and its files. Runs on
// any worker; it shares nothing with the others but the read-only settings and the error stream.
Outcome analyseOne(const PictureJob& job, const SummaryRow& row, const BatchOptions& options,
                   const PictureSettings& settings, BatchRun& run)
{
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
    const ImageView pixels(picture);

    if (error.empty() && options.whiteBalance) {
        // Each pixel is read before it is written, so the picture is corrected in place.
        ImageSurface corrected(picture);
        CorrectPicture(pixels, corrected, ComputeShifts(rgbColor(options.wbRed, options.wbGreen, options.wbBlue)));
    }

    std::vector<TargetCentre> centres;
    if (error.empty()) {
        switch (options.targets) {
        case TargetSource::CsvFile:
            centres = settings.csvCentres;
            break;
        case TargetSource::Random:
            for (const GridPoint& p : RandomTargetPositions(picture.width(), picture.height(), options.randomCount))
                centres.push_back({p.x, p.y});
            break;
        case TargetSource::Detect:
            error = DetectTargetCentres(picture, options, centres);
            break;
        }
    }

    PictureAnalysis analysis;
    if (error.empty()) {
        QTemporaryDir work;
        if (!work.isValid()) {
            error = "cannot create a temporary folder";
        } else {
            const TemporaryGuard removedOnStop(work.path().toStdString());
            AnalysePicture(pixels, centres, settings.diameter, settings.setup, work.path().toStdString(), analysis);
            if (!analysis.ok)
                error = analysis.error;
        }
    }
    if (error.empty()) {
        const std::string& dir = options.outDir;
        if (writeOutput(dir, job.stem + ".results.txt", analysis.resultsText, error) &&
            writeOutput(dir, job.stem + ".histosc.txt", analysis.histoscoreText, error) &&
            writeOutput(dir, job.stem + ".html", analysis.reportHtml, error) &&
            writeOutput(dir, job.stem + ".targets.csv", TargetsCsv(analysis.rows), error) &&
            !options.annotate.empty())
            error = WriteAnnotatedPicture(std::move(picture), analysis, options.annotate,
                                          dir + "/" + job.stem + ".annotated." + options.annotate);
    }
    if (error.empty() && analysis.unplacedCentres > 0 && options.targets == TargetSource::Detect)
        run.say("tintara-batch: warning: " + job.path + ": " + std::to_string(analysis.unplacedCentres) +
                " of the " + std::to_string(centres.size()) + " objects found are left out: at most " +
                std::to_string(kMaxTargets) + " targets are placed on a picture");
    if (error.empty())
        FillSummaryRow(analysis, outcome.row);
    return outcome;
}

} // namespace

int RunBatch(const BatchOptions& options, std::ostream& err, const BatchStopRequest& stop)
{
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

    const std::vector<PictureJob> jobs = planJobs(options.pictures);
    const PictureSettings settings{*setup, diameter, csvCentres};
    SummaryTable summary(options.outDir);
    BatchRun run(options, jobs, MethodCaption(setup->method), summary, err, stop);

    unsigned workers = options.jobs > 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency();
    workers = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(std::max<size_t>(jobs.size(), 1))));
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
                removeOutputs(options, jobs[*k].stem);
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

int RunBatchCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        const BatchStopRequest& stop)
{
    const BatchParse parsed = parseBatchArguments(args);
    if (!parsed.options) {
        err << "tintara-batch: " << parsed.error << "\nTry 'tintara-batch --help'.\n";
        return kBatchUsageError;
    }
    if (parsed.options->help) {
        out << batchHelpText();
        return kBatchAllAnalysed;
    }
    if (parsed.options->version) {
        out << VersionLine("tintara-batch");
        return kBatchAllAnalysed;
    }
    return RunBatch(*parsed.options, err, stop);
}

} // namespace tintara
