#include "io/batch/batch_runner.h"
#include "io/batch/batch_command_line.h"

#include "core/analysis/batch_analysis.h"
#include "core/analysis/batch_csv.h"
#include "core/analysis/calibration_columns.h"
#include "core/analysis/picture_pipeline.h"
#include "core/analysis/exchange_files.h"
#include "core/picture/picture_resolution.h"
#include "core/analysis/batch_progress.h"
#include "core/analysis/batch_stains.h"
#include "core/stain/stain_tables.h"
#include "io/batch/batch_pictures.h"
#include "io/batch/run_record.h"
#include "io/batch/startup_clock.h"
#include "io/batch/stop_signals.h"
#include "io/batch/study_page.h"
#include "io/batch/summary_table.h"
#include "io/batch/worker_pool.h"
#include "io/slide/slide_file.h"
#include "core/analysis/slide_fields.h"
#include "core/analysis/summary_json.h"
#include "core/colour/sort_methods.h"
#include "core/detection/detection_setup_file.h"
#include "io/picture/image_pixels.h"
#include "io/picture/library_warnings.h"
#include "io/picture/picture_file.h"
#include "io/picture/picture_memory.h"
#include "core/targets/random_targets.h"
#include "core/base/atomic_file.h"
#include "core/base/file_name_text.h"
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
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <chrono>
#include <exception>
#include <mutex>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace tintara {

namespace {

BatchStepHook& stepHook()
{
    static BatchStepHook hook;
    return hook;
}

void step(const char* name, const std::string& what)
{
    if (stepHook())
        stepHook()(name, what);
}

struct PictureJob {
    std::string path;        // as given: read from, and named in messages
    std::string file;        // its canonical path: the picture's identity in the tables
    std::string targetsFile; // with a folder of targets files: this picture's
};

std::vector<PictureJob> planJobs(const BatchOptions& options, const std::vector<std::string>& pictures)
{
    std::vector<PictureJob> jobs;
    for (const std::string& p : pictures) {
        PictureJob job{p, CanonicalPicturePath(p), {}};
        if (options.targets == TargetSource::CsvFolder) {
            job.targetsFile = options.targetsCsv;
            if (job.targetsFile.back() != '/')
                job.targetsFile += '/';
            job.targetsFile += PictureStem(p);
            // NAME.csv, else the NAME.geojson an earlier run exported (or QuPath wrote).
            const auto exists = [](const std::string& path) {
                struct stat info {};
                return ::stat(path.c_str(), &info) == 0;
            };
            const bool csv = exists(job.targetsFile + ".csv");
            job.targetsFile += csv || !exists(job.targetsFile + ".geojson") ? ".csv" : ".geojson";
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
    case TargetSource::Nuclei:
        return "nuclei";
    }
    return {};
}

class StagedOutputs;

struct Outcome {
    std::string error;
    SummaryRow row;
    std::optional<std::string> pictureSha256; // of the picture's file, when it could be read
    // The picture's files, written beside their places and not yet in them: they are put in place
    // once the run's journal holds the picture.
    std::shared_ptr<StagedOutputs> staged;
};

// The files of one picture, each written under a temporary name beside its place (and synced)
// and put in place together once all of them are written: until then, and when one of them
// cannot be written, the files of an earlier analysis of the picture stay as they were.
class StagedOutputs {
public:
    // overwrite: a read-only file in a place is replaced all the same (--overwrite).
    explicit StagedOutputs(bool overwrite = false) : overwrite_(overwrite) {}
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;
    ~StagedOutputs()
    {
        for (const Staged& s : staged_) {
            ::unlink(s.temporary.c_str());
            ForgetTemporary(s.temporary);
        }
    }

    std::string write(const std::string& path, std::string_view bytes)
    {
        // A result file made read-only is one its user means to keep.
        if (!overwrite_ && IsReadOnlyFile(path))
            return path + " is read-only, which keeps it as it is (--overwrite replaces it)";
        std::string temporary = OutputTemporaryPattern(path);
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0)
            return "cannot create a file beside " + path + ": " + std::strerror(errno);
        RememberTemporary(temporary);
        staged_.push_back({temporary, path});
        size_t written = 0;
        int code = 0;
        while (written < bytes.size() && code == 0) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno != EINTR)
                code = errno;
            else if (n == 0)
                code = ENOSPC; // nothing taken: no room
            else if (n > 0)
                written += static_cast<size_t>(n);
        }
        if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL)
            code = errno;
        if (::close(fd) != 0 && code == 0)
            code = errno;
        if (code != 0)
            return "cannot write " + path + ": " + std::strerror(code);
        // mkstemp makes the file private; give it the permissions of the file it replaces (a private
        // result stays private), or the usual ones of a new file.
        ::chmod(temporary.c_str(), ReplacementPermissions(path));
        return {};
    }

    // The files written so far: their temporary names and their places.
    std::vector<std::pair<std::string, std::string>> files() const
    {
        std::vector<std::pair<std::string, std::string>> all;
        for (const Staged& s : staged_)
            all.emplace_back(s.temporary, s.path);
        return all;
    }

    // Puts every file in its place (a link planted there is replaced, never written through).
    std::string commit()
    {
        std::string error;
        for (const Staged& s : staged_) {
            if (error.empty() && std::rename(s.temporary.c_str(), s.path.c_str()) != 0)
                error = "cannot replace " + s.path + ": " + std::strerror(errno);
            else if (error.empty())
                step("in place", s.path);
            if (!error.empty())
                ::unlink(s.temporary.c_str());
            ForgetTemporary(s.temporary);
        }
        staged_.clear();
        return error;
    }

    OutputWriter writer()
    {
        return [this](const std::string& path, std::string_view bytes) { return write(path, bytes); };
    }

private:
    struct Staged {
        std::string temporary, path;
    };
    std::vector<Staged> staged_;
    bool overwrite_ = false;
};

bool writeOutput(StagedOutputs& staged, const std::string& dir, const std::string& name, const std::string& bytes,
                 std::string& error)
{
    error = staged.write(dir + "/" + name, bytes);
    return error.empty();
}

// The files a picture's analysis writes, for removing those an earlier run left of a picture
// that has no good row: the table then says it failed, and no older files beside it say otherwise.
void removeOutputs(const BatchOptions& options, const std::string& name)
{
    QDir dir(QString::fromStdString(options.outDir));
    const QString base = QString::fromStdString(name);
    for (const char* suffix : kOutputSuffixes) {
        const QString name = base + suffix;
        const QFileInfo info(dir.filePath(name));
        // A read-only one is kept, as its user wishes.
        if (info.isSymLink() || (info.isFile() && (options.overwrite || !IsReadOnlyFile(dir.filePath(name).toStdString()))))
            dir.remove(name);
    }
}

// Micrometres per pixel of a slide's full-resolution level: --pixel-size, else what the slide
// records (openslide.mpp-x), else 0.
double SlideMicrons(const SlideFile& slide, const BatchOptions& options)
{
    return options.pixelSize > 0 ? options.pixelSize : slide.micronsPerPixel();
}

// The targets table's columns with those of a known pixel size (x_um and y_um after the rest),
// and its rows with their cells.
void AddMicronColumns(std::vector<TargetRow>& rows, std::vector<std::string>& columns, double microns)
{
    if (!(microns > 0))
        return;
    columns.push_back("x_um");
    columns.push_back("y_um");
    for (TargetRow& r : rows) {
        r.extra.resize(columns.size() - 2);
        r.extra.push_back(MicronsText(r.x, microns));
        r.extra.push_back(MicronsText(r.y, microns));
    }
}

// Where the setup names any type, the targets table ends with type_names: the names of the types
// each target counts as ("Type N" for one the setup leaves unnamed), ";" between them, guarded as
// a text cell. A setup without names keeps the table as it always was.
std::string TargetsCsvNamed(std::vector<TargetRow> rows, std::vector<std::string> columns, const std::string& file,
                            const TypeLooks& looks)
{
    if (std::all_of(looks.names.begin(), looks.names.end(), [](const std::string& n) { return n.empty(); }))
        return TargetsCsv(rows, file, columns);
    columns.push_back("type_names");
    for (TargetRow& r : rows) {
        std::string names;
        for (const int t : r.types) {
            if (t < 1 || t > 6)
                continue;
            const std::string& name = looks.names[static_cast<size_t>(t - 1)];
            names += (names.empty() ? "" : ";") + (name.empty() ? "Type " + std::to_string(t) : name);
        }
        r.extra.resize(columns.size() - 1);
        r.extra.push_back(FileNameCell(names));
    }
    return TargetsCsv(rows, file, columns);
}

// The files for other tools --export asks for, staged with the picture's others. False with
// error when one cannot be written.
bool writeExports(StagedOutputs& staged, const BatchOptions& options, const std::string& name,
                  const std::vector<TargetRow>& rows, const std::vector<std::string>& columns, int diameter,
                  const TypeLooks& looks, const NucleiMeasurement* nuclei, std::string& error)
{
    for (const std::string& format : options.exports) {
        const bool ok = format == "geojson"
                            ? writeOutput(staged, options.outDir, name + ".geojson",
                                          TargetsGeoJson(rows, columns, diameter, looks, nuclei), error)
                            : writeOutput(staged, options.outDir, name + ".napari.csv", NapariPointsCsv(rows), error);
        if (!ok)
            return false;
    }
    return true;
}

// A place on a slide's level as a place on its full-resolution level, where QuPath and napari
// put a slide's objects: the pixel's centre scaled by the downsample.
double onLevelZero(double v, double downsample) { return (v + 0.5) * downsample - 0.5; }

// Whether a targets file is GeoJSON (it begins with "{" or "[").
bool geoJsonFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream file(path, std::ios::binary);
    char c = 0;
    while (file.get(c))
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\xEF' && c != '\xBB' && c != '\xBF')
            return c == '{' || c == '[';
    return false;
}

// What every picture of a run shares, settled before the first one starts.
struct PictureSettings {
    const SortSetup& setup;
    int diameter;
    const std::vector<TargetCentre>& csvCentres;
    const BatchStains& stains;
    // The one targets file gives its centres in micrometres and no --pixel-size was given: it is
    // read for each picture with that picture's own pixel size.
    bool csvInMicrons = false;
};

// The state the workers of one run share: the next picture to hand out, the stop, the counts and
// the error stream. Pictures are handed out in the order they were given, and each one's row is
// put into the table as it is handed out ("not finished" until its files are written, unless an
// earlier analysis of it stands there until the new one is in place), so the table's new rows
// keep that order however many pictures are analysed at once and whichever finishes first.
class BatchRun {
public:
    BatchRun(const BatchOptions& options, const std::vector<PictureJob>& jobs, std::vector<std::string> names,
             std::string method, SummaryTable& summary, std::ostream& err, const BatchStopRequest& stop)
        : options_(options), jobs_(jobs), method_(std::move(method)), summary_(summary), err_(err), stop_(stop),
          started_(std::chrono::steady_clock::now()), pool_(jobs.size()), names_(std::move(names))
    {
    }

    // The next picture to analyse, or none when all are handed out or the run is to stop.
    std::optional<size_t> take()
    {
        return pool_.take([this](size_t k) { return start(k); });
    }

    // Runs work on the threads of the run's pool.
    void work(unsigned threads, const std::function<void()>& worker)
    {
        pool_.run(threads, [&worker](bool) { worker(); });
    }

    void finish(size_t k, Outcome& outcome)
    {
        if (outcome.error.empty() && outcome.staged) {
            // The run's journal holds the picture, its row and its files before the first of them
            // takes its place: a run killed while they are put in place has them finished by the
            // next one, so no file is left without its row.
            const std::lock_guard<std::mutex> putting(commits_);
            if (onStaged_)
                onStaged_(k, outcome);
            step("journaled", jobs_[k].path);
            if (std::string why = outcome.staged->commit(); !why.empty())
                outcome.error = std::move(why);
        }
        outcome.staged.reset(); // what was not put in place is removed
        SummaryRow finished = outcome.row;
        bool write = true;
        if (outcome.error.empty()) {
            ++analysed_;
        } else {
            ++failed_;
            if (summary_.hasGoodRow(jobs_[k].file)) {
                // The earlier result is whole and in place: it stays, files and row.
                ++kept_;
                write = false;
                say("tintara-batch: " + jobs_[k].path + ": " + outcome.error + "; its earlier result is kept");
            } else {
                removeOutputs(options_, names_[k]);
                finished = row(k);
                finished.width = outcome.row.width;
                finished.height = outcome.row.height;
                finished.error = outcome.error;
                say("tintara-batch: " + jobs_[k].path + ": " + outcome.error);
            }
        }
        ++finished_;
        {
            const std::lock_guard<std::mutex> paced(pace_mutex_);
            pace_.add(elapsedMilliseconds());
        }
        if (write)
            if (const std::string why = summary_.put(finished); !why.empty())
                tableFailure(why);
        if (!write) {
            // The table keeps the earlier result; the line and the run's record say what this run met.
            finished = row(k);
            finished.width = outcome.row.width;
            finished.height = outcome.row.height;
            finished.error = outcome.error + "; its earlier result is kept";
        }
        if (json_)
            printJson(k, finished);
        if (onFinished_)
            onFinished_(k, finished, outcome);
    }

    // For a stop at once: no picture's files are put in place from now on, and those being put in
    // place are all there when this returns (the temporary files removed next are then only those
    // of pictures no journal holds). Never given back: the process ends.
    void holdFilesBeingPutInPlace() { commits_.lock(); }

    // Called on the worker's thread when a picture's files are about to be put in place.
    void setOnStaged(std::function<void(size_t, const Outcome&)> onStaged) { onStaged_ = std::move(onStaged); }

    // Called on the worker's thread after each picture's row is put: the row as this run saw it.
    void setOnFinished(std::function<void(size_t, const SummaryRow&, const Outcome&)> onFinished)
    {
        onFinished_ = std::move(onFinished);
    }

    // With --json, each picture's row goes to out as a line of JSON, in the order the pictures
    // were given, as soon as the rows before it are printed.
    void printJsonTo(std::ostream* out) { json_ = out; }

    // The summary row of picture k before its numbers are known.
    SummaryRow row(size_t k) const
    {
        SummaryRow r = baseRow(k);
        if (stains_ && stains_->on)
            FillStainSummary(stains_->estimate ? "estimate" : StainSetCell(stains_->setup.set), stains_->setup,
                             StainScores{}, r);
        // The counts are known only once the picture is measured.
        for (size_t c = 2; c < r.stain.size(); ++c)
            r.stain[c].clear();
        return r;
    }

    void setStains(const BatchStains* stains) { stains_ = stains; }

private:
    // Whether picture k is to be started now, asked under the pool's lock as it is handed out.
    bool start(size_t k)
    {
        const std::lock_guard<std::mutex> lock(handOut_);
        if (stopSignal_ != 0 || tableFailed_)
            return false;
        if (const int signal = stop_ ? stop_() : 0) {
            stopSignal_ = signal;
            stoppedAt_ = k;
            return false;
        }
        if (!options_.quiet) {
            const int64_t elapsed = elapsedMilliseconds();
            std::optional<int64_t> left;
            {
                const std::lock_guard<std::mutex> paced(pace_mutex_);
                left = pace_.left(elapsed, jobs_.size() - finished_.load());
            }
            say(ProgressLine(k + 1, jobs_.size(), jobs_[k].path, elapsed, left));
        }

        // Until its files are written the table says so, should the run be stopped at once; an
        // earlier good result stands until the new one is in place.
        if (!summary_.hasGoodRow(jobs_[k].file)) {
            SummaryRow pending = row(k);
            pending.error = "not finished: the run stopped while this picture was being analysed";
            if (const std::string why = summary_.put(pending, false); !why.empty()) {
                tableFailure(why);
                return false; // not started after all
            }
        }
        return true;
    }

    SummaryRow baseRow(size_t k) const
    {
        SummaryRow r;
        r.file = jobs_[k].file;
        r.name = names_[k];
        r.method = method_;
        r.methodSetup = options_.methodSetup;
        r.targetsSource = targetsSourceText(options_, jobs_[k]);
        r.version = VersionNumber();
        r.diameter = std::to_string(diameter_);
        r.setupSha256 = setupSha256_;
        return r;
    }

public:
    void setDiameter(int diameter) { diameter_ = diameter; }
    void setSetupSha256(std::string sha256) { setupSha256_ = std::move(sha256); }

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

    // Ends the run: the table written, the stop notice, the closing line and the exit status.
    int close()
    {
        if (json_) {
            // Those after a picture that was never finished (the run stopped) follow it now.
            const std::lock_guard<std::mutex> lock(jsonMutex_);
            for (; jsonPrinted_ < jsonRows_.size(); ++jsonPrinted_)
                if (jsonRows_[jsonPrinted_])
                    *json_ << SummaryJsonLine(*jsonRows_[jsonPrinted_]);
            json_->flush();
        }
        // Once more at the end, also after a failed write: the disk may have room again.
        if (const std::string why = summary_.write(); !why.empty())
            tableFailure(why);
        const size_t unwritten = summary_.unwrittenRows();
        const size_t started = pool_.handedOut();
        // A worker ended outside a picture: the pictures not started are named by the count.
        if (const std::string failure = pool_.failure(); !failure.empty()) {
            say("tintara-batch: " + failure + "; " + std::to_string(jobs_.size() - started) + " of " +
                std::to_string(jobs_.size()) + " pictures not started");
            ++failed_;
        }
        int signal = stopSignal_;
        if (signal != 0)
            say("tintara-batch: stopped after " + std::to_string(stoppedAt_) + " of " + std::to_string(jobs_.size()) +
                " pictures");
        if (tableFailed_) {
            say("tintara-batch: " + (started < jobs_.size() ? "stopped after " + std::to_string(started) + " of " +
                                                                std::to_string(jobs_.size()) + " pictures, as "
                                                          : std::string()) +
                "the table " + summary_.path() + " could not be written: " + tableError_);
            if (unwritten > 0) {
                const std::string journal = summary_.journalWithRows();
                say("tintara-batch: " + std::to_string(unwritten) + (unwritten == 1 ? " row is" : " rows are") +
                    " missing from " + summary_.path() + " (the files of the pictures analysed are in " +
                    options_.outDir + ")" +
                    (journal.empty() ? std::string()
                                     : "; " + journal + " keeps them, and the next run on this machine that "
                                                        "opens the table puts them there"));
            }
        }
        if (!options_.quiet) {
            std::string line = ClosingLine(analysed_.load(), failed_.load(), elapsedMilliseconds());
            if (kept_ > 0)
                line += "; " + std::to_string(kept_.load()) + " earlier " + (kept_ == 1 ? "result" : "results") +
                        " kept";
            if (unwritten > 0)
                line += "; " + std::to_string(unwritten) + (unwritten == 1 ? " row" : " rows") + " not written";
            if (tableFailed_ && started < jobs_.size())
                line += "; " + std::to_string(jobs_.size() - started) + " not started";
            say(line);
        }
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

    void printJson(size_t k, const SummaryRow& r)
    {
        const std::lock_guard<std::mutex> lock(jsonMutex_);
        if (jsonRows_.size() != jobs_.size())
            jsonRows_.resize(jobs_.size());
        jsonRows_[k] = r;
        bool printed = false;
        for (; jsonPrinted_ < jsonRows_.size() && jsonRows_[jsonPrinted_]; ++jsonPrinted_) {
            *json_ << SummaryJsonLine(*jsonRows_[jsonPrinted_]);
            jsonRows_[jsonPrinted_] = SummaryRow{}; // printed; its place stays taken
            printed = true;
        }
        if (printed)
            json_->flush();
    }

    void tableFailure(const std::string& why)
    {
        const std::lock_guard<std::mutex> lock(say_);
        if (!tableFailed_.exchange(true))
            tableError_ = why;
    }

    const BatchOptions& options_;
    const std::vector<PictureJob>& jobs_;
    const std::string method_;
    SummaryTable& summary_;
    std::ostream& err_;
    const BatchStopRequest& stop_;
    const std::chrono::steady_clock::time_point started_;

    WorkerPool pool_;    // the pictures, handed out in the order given
    std::mutex handOut_; // stopSignal_, stoppedAt_ and the calls of stop_
    int stopSignal_ = 0;
    size_t stoppedAt_ = 0;
    std::atomic<bool> tableFailed_{false};
    std::string tableError_;
    std::atomic<size_t> finished_{0}, analysed_{0}, failed_{0}, kept_{0};
    std::mutex pace_mutex_;
    RecentPace pace_;
    std::mutex say_;
    const std::vector<std::string> names_; // output names, one per picture
    int diameter_ = 0;
    std::string setupSha256_;
    std::function<void(size_t, const SummaryRow&, const Outcome&)> onFinished_;
    std::function<void(size_t, const Outcome&)> onStaged_;
    std::mutex commits_; // held while a picture's files are put in place
    unsigned fieldThreads_ = 1;
    const BatchStains* stains_ = nullptr;
    std::ostream* json_ = nullptr;
    std::mutex jsonMutex_; // what follows
    std::vector<std::optional<SummaryRow>> jsonRows_;
    size_t jsonPrinted_ = 0;
};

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
    in.detect = [&picture, &options](std::vector<TargetCentre>& centres) {
        return DetectTargetCentres(picture, options, centres);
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

// The targets a file gives for a picture (one file for all, or the picture's own); an error text,
// empty on success.
std::string givenCentres(const PictureJob& job, const BatchOptions& options, const PictureSettings& settings,
                         BatchRun& run, std::vector<TargetCentre>& centres, double microns = 0)
{
    std::string error;
    if (options.targets == TargetSource::CsvFile && settings.csvInMicrons) {
        if (!ReadTargetCentres(options.targetsCsv, centres, error, microns))
            return error;
    } else if (options.targets == TargetSource::CsvFile) {
        centres = settings.csvCentres;
    } else if (options.targets == TargetSource::CsvFolder) {
        if (!ReadTargetCentres(job.targetsFile, centres, error, microns))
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
    // With stains: the nuclei whose centre lies in the field, placed on the level, and their tiers.
    std::vector<NucleusValues> nuclei;
    std::vector<int> tiers;
};

// The fields of one slide being analysed: handed out in order, to as many threads as the run
// gives the slide, each thread with its own reading of the slide.
class SlideFieldRun {
public:
    // stains: the setup every field is measured with (its white fixed), when stains are measured;
    // margin: the pixels read around each field for finding its nuclei.
    SlideFieldRun(const PictureJob& job, const BatchOptions& options, const PictureSettings& settings, BatchRun& run,
                  std::vector<SlideField>& fields, const std::vector<TargetCentre>& slideCentres,
                  const PictureStainSetup* stains = nullptr, int margin = 0)
        : job_(job), options_(options), settings_(settings), run_(run), fields_(fields), slideCentres_(slideCentres),
          results_(fields.size()), started_(std::chrono::steady_clock::now()), lastLine_(started_), stains_(stains),
          margin_(margin)
    {
        if (stains)
            measuredWith_ = *stains;
    }

    // With stains and Otsu's threshold: the threshold of the whole slide, from the histograms of
    // every field's relief (each read with its margin, as it is measured; background fields left
    // out), in a pass over the fields before the one that measures them, so the nuclei found do
    // not depend on the field size. An error text, empty on success.
    std::string settleThreshold(SlideFile& slide, unsigned threads, double micronsPerPixel)
    {
        if (!stains_ || stains_->setup.nuclei.threshold)
            return {};
        std::string error;
        if (!MakeStainMatrix(stains_->findWith, matrix_, error) ||
            !InPixels(stains_->setup.nuclei, micronsPerPixel, pixels_, error))
            return error;
        thresholdPass_ = true;
        histograms_.assign(fields_.size(), ThresholdHistogram{});
        error = analyse(slide, threads);
        thresholdPass_ = false;
        if (!error.empty())
            return error;
        ThresholdHistogram slideHistogram;
        for (const ThresholdHistogram& h : histograms_)
            slideHistogram.add(h);
        histograms_ = {};
        measuredWith_.setup.nuclei.threshold = NucleusThreshold(slideHistogram);
        return {};
    }

    // Analyses every field on threads threads (the calling one with the slide it opened), and
    // gives the slide's error: the first failed field's in field order, as one thread would have
    // met it, else "not finished" when a stop came first.
    std::string analyse(SlideFile& slide, unsigned threads)
    {
        WorkerPool pool(fields_.size());
        pool_ = &pool;
        stopped_ = false;
        done_ = 0;
        pool.run(threads, [this, &slide](bool ownThread) {
            if (!ownThread) {
                work(slide);
                return;
            }
            // OpenSlide reads one slide from several threads; a reading of its own keeps each
            // thread's errors its own. One that cannot open leaves its share to the rest.
            SlideFile own;
            if (own.open(job_.path)) {
                own.shareTilesWith(slide); // a tile two fields share is decoded once
                work(own);
            }
        });
        pool_ = nullptr;
        if (const std::string failure = pool.failure(); !failure.empty())
            return failure;
        for (size_t k = 0; k < fields_.size(); ++k)
            if (!results_[k].error.empty())
                return "field at " + std::to_string(fields_[k].x) + "," + std::to_string(fields_[k].y) + ": " +
                       results_[k].error;
        if (stopped_ || pool.handedOut() < fields_.size())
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

    // Every field's nuclei, field after field, as one measurement of the slide: its tiers summed
    // over the fields.
    NucleiMeasurement nuclei() const
    {
        NucleiMeasurement all;
        all.ok = true;
        std::string error;
        if (stains_)
            MakeStainMatrix(stains_->setup.set, all.matrix, error);
        std::vector<double> areas;
        for (const FieldResult& r : results_) {
            all.nuclei.insert(all.nuclei.end(), r.nuclei.begin(), r.nuclei.end());
            all.tiers.insert(all.tiers.end(), r.tiers.begin(), r.tiers.end());
            for (const NucleusValues& v : r.nuclei)
                areas.push_back(static_cast<double>(v.area));
        }
        all.scores = ScoreTiers(all.tiers, areas);
        return all;
    }

    // The fields with more nuclei than become targets.
    int crowdedFields() const
    {
        int crowded = 0;
        for (const FieldResult& r : results_)
            crowded += r.nuclei.size() > static_cast<size_t>(kMaxNucleusTargets) ? 1 : 0;
        return crowded;
    }

private:
    std::optional<size_t> take()
    {
        return pool_->take([this](size_t) {
            if (!run_.stopAsked())
                return true;
            stopped_ = true;
            return false;
        });
    }

    void done(size_t k)
    {
        if (!results_[k].error.empty())
            pool_->halt(); // the fields in hand are finished, no new one is started
        const std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        if (options_.quiet || thresholdPass_)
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
        // One field buffer for the thread, filled again for each field (unless the analysis kept
        // the last one): no new pages to fault in for every field.
        QImage buffer;
        while (const std::optional<size_t> k = take()) {
            try {
                results_[*k].error = thresholdPass_ ? fieldHistogram(slide, fields_[*k], histograms_[*k])
                                                    : analyseField(slide, fields_[*k], results_[*k], buffer);
            } catch (const std::bad_alloc&) {
                results_[*k].error = "not enough memory for the field";
            } catch (const std::exception& e) {
                results_[*k].error = std::string("the analysis stopped: ") + e.what();
            }
            done(*k);
        }
    }

    // One field: judged on the smallest level, read alone and analysed as a picture of its size.
    std::string analyseField(SlideFile& slide, SlideField& field, FieldResult& result, QImage& picture)
    {
        const PictureBeingRead named(QString::fromStdString(FileNameText(job_.path))); // on this field's thread
        if (std::string error = judgeBackground(slide, field); !error.empty() || field.skipped)
            return error;
        const bool fromFile = centresFromFile(options_);
        std::vector<TargetCentre> centres;
        if (fromFile)
            centres = fieldCentres(field);
        std::optional<MeasuredStains> stain;
        if (stains_) {
            stain.emplace();
            if (std::string error = readStainedField(slide, field, picture, *stain); !error.empty())
                return error;
            result.nuclei = stain->nuclei.nuclei;
            result.tiers = stain->nuclei.tiers;
            std::vector<double> areas;
            for (const NucleusValues& v : result.nuclei)
                areas.push_back(static_cast<double>(v.area));
            FillStainSummary(stains_->setCell, stains_->setup, ScoreTiers(result.tiers, areas), field.numbers);
            if (!fromFile && options_.targets == TargetSource::Nuclei)
                for (const TargetCentre& c : NucleusTargetCentres(stain->nuclei))
                    centres.push_back({c.x - static_cast<double>(field.x), c.y - static_cast<double>(field.y)});
        } else {
            if (!slide.readRegionInto(field.level, field.x, field.y, field.width, field.height, picture))
                return slide.error();
        }
        const bool given = fromFile || (stain && options_.targets == TargetSource::Nuclei);
        if (!given && options_.targets == TargetSource::Detect)
            field.detectionScale = DetectionScale(options_, picture.width());
        PipelineInput in;
        in.targets = given ? PipelineTargets::Given : pipelineTargets(options_);
        in.centres = std::move(centres);
        in.measured = stain ? &*stain : nullptr;
        // A field without a target (none detected, none in the targets file) counts nothing.
        in.allowNoTargets = true;
        PipelineResult analysed = analysePixels(picture, options_, settings_, std::move(in));
        if (!analysed.error.empty())
            return analysed.error;
        if (analysed.noTargets) {
            field.numbers.targets = 0;
            return {};
        }
        FillSummaryNumbers(analysed.numbers, field.numbers);
        if (analysed.unplacedCentres > 0 && options_.targets == TargetSource::Detect)
            run_.say("tintara-batch: warning: " + job_.path + ": the field at " + std::to_string(field.x) + "," +
                     std::to_string(field.y) + ": " + std::to_string(analysed.unplacedCentres) + " of the " +
                     std::to_string(analysed.centresFound) + " objects found are left out: at most " +
                     std::to_string(kMaxTargets) + " targets are placed on a field");
        result.targets = std::move(analysed.analysis->rows);
        return {};
    }

    // Whether the field is background (skipped set), judged where it costs least: the field's
    // place on the smallest level. An error text, empty on success.
    std::string judgeBackground(SlideFile& slide, SlideField& field)
    {
        const std::vector<SlideLevel>& levels = slide.levels();
        const SlideLevel& level = levels[static_cast<size_t>(field.level)];
        const int smallest = static_cast<int>(levels.size()) - 1;
        const double toSmallest = level.downsample / levels.back().downsample;
        const auto sx = static_cast<int64_t>(static_cast<double>(field.x) * toSmallest);
        const auto sy = static_cast<int64_t>(static_cast<double>(field.y) * toSmallest);
        const int sw = std::max(1, static_cast<int>(static_cast<double>(field.width) * toSmallest + 0.5));
        const int sh = std::max(1, static_cast<int>(static_cast<double>(field.height) * toSmallest + 0.5));
        const QImage overview = slide.readRegion(smallest, sx, sy, sw, sh);
        if (overview.isNull())
            return slide.error();
        field.skipped = NearWhiteShare(overview) > options_.tissueThreshold;
        return {};
    }

    // The field with its margin, white-balanced, and where that read lies on the level.
    std::string readWide(SlideFile& slide, const SlideField& field, QImage& wide, int64_t& left, int64_t& top)
    {
        const SlideLevel& level = slide.levels()[static_cast<size_t>(field.level)];
        left = std::max<int64_t>(0, field.x - margin_);
        top = std::max<int64_t>(0, field.y - margin_);
        const int64_t right = std::min<int64_t>(level.width, field.x + field.width + margin_);
        const int64_t bottom = std::min<int64_t>(level.height, field.y + field.height + margin_);
        wide = slide.readRegion(field.level, left, top, static_cast<int>(right - left), static_cast<int>(bottom - top));
        if (wide.isNull())
            return slide.error();
        whiteBalance(wide, options_);
        return {};
    }

    // The histogram of a field's relief (read as it is measured), for the slide's threshold.
    std::string fieldHistogram(SlideFile& slide, SlideField& field, ThresholdHistogram& histogram)
    {
        if (std::string error = judgeBackground(slide, field); !error.empty() || field.skipped)
            return error;
        QImage wide;
        int64_t left = 0, top = 0;
        if (std::string error = readWide(slide, field, wide, left, top); !error.empty())
            return error;
        StainPlanes planes;
        ComputeStainPlanes(ViewOfImage(wide), StainConverter(stains_->setup.white, matrix_), planes);
        wide = QImage();
        std::vector<float> channel, relief;
        NucleusReliefOf(planes, matrix_, pixels_, channel, relief);
        AddToHistogram(relief, planes.width, static_cast<int>(field.x - left), static_cast<int>(field.y - top),
                       field.width, field.height, histogram);
        return {};
    }

    // A field with stains, read with its margin so that the nuclei on its edge are found whole, and
    // white-balanced; its nuclei found on the whole read and kept when their centre lies in the
    // field (so each nucleus of the slide belongs to one field), placed on the level. picture is
    // then the field itself.
    std::string readStainedField(SlideFile& slide, const SlideField& field, QImage& picture, MeasuredStains& stain)
    {
        QImage wide;
        int64_t left = 0, top = 0;
        if (std::string error = readWide(slide, field, wide, left, top); !error.empty())
            return error;
        stain.settled = measuredWith_;
        const NucleiMeasurement found =
            MeasureNuclei(ViewOfImage(wide), measuredWith_.setup, micronsPerPixel(slide, field), &measuredWith_.findWith);
        if (!found.ok)
            return found.error;
        stain.nuclei.ok = true;
        stain.nuclei.matrix = found.matrix;
        for (size_t k = 0; k < found.nuclei.size(); ++k) {
            NucleusValues v = found.nuclei[k];
            const double cx = std::floor(v.x + 0.5) + static_cast<double>(left);
            const double cy = std::floor(v.y + 0.5) + static_cast<double>(top);
            if (cx < static_cast<double>(field.x) || cx >= static_cast<double>(field.x + field.width) ||
                cy < static_cast<double>(field.y) || cy >= static_cast<double>(field.y + field.height))
                continue;
            v.x += static_cast<double>(left);
            v.y += static_cast<double>(top);
            stain.nuclei.nuclei.push_back(v);
            stain.nuclei.tiers.push_back(found.tiers[k]);
        }
        picture = wide.copy(static_cast<int>(field.x - left), static_cast<int>(field.y - top), field.width,
                            field.height);
        if (picture.isNull())
            return "not enough memory for the field";
        return {};
    }

    // The targets of the targets file inside the field, on the field.
    std::vector<TargetCentre> fieldCentres(const SlideField& field) const
    {
        std::vector<TargetCentre> centres;
        for (const TargetCentre& c : slideCentres_)
            if (c.x >= static_cast<double>(field.x) && c.x < static_cast<double>(field.x + field.width) &&
                c.y >= static_cast<double>(field.y) && c.y < static_cast<double>(field.y + field.height))
                centres.push_back({c.x - static_cast<double>(field.x), c.y - static_cast<double>(field.y)});
        return centres;
    }

    double micronsPerPixel(const SlideFile& slide, const SlideField& field) const
    {
        const double microns = SlideMicrons(slide, options_);
        return microns > 0 ? microns * slide.levels()[static_cast<size_t>(field.level)].downsample : 0;
    }

    const PictureJob& job_;
    const BatchOptions& options_;
    const PictureSettings& settings_;
    BatchRun& run_;
    std::vector<SlideField>& fields_;             // each written by the thread that took it
    const std::vector<TargetCentre>& slideCentres_;
    std::vector<FieldResult> results_;            // likewise
    const std::chrono::steady_clock::time_point started_;

    WorkerPool* pool_ = nullptr; // the fields of the pass under way
    bool stopped_ = false;       // a stop was asked for: set by the pool's gate, under its lock
    std::mutex mutex_;           // what follows
    size_t done_ = 0;
    std::chrono::steady_clock::time_point lastLine_;
    const PictureStainSetup* stains_;
    int margin_;
    PictureStainSetup measuredWith_;             // stains_ with the slide's threshold
    bool thresholdPass_ = false;                 // the pass that settles the threshold
    std::vector<ThresholdHistogram> histograms_; // each written by the thread that took its field
    StainMatrix matrix_;
    NucleusSettings pixels_;
};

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
    const PictureBeingRead named(QString::fromStdString(FileNameText(job.path)));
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
                formatSingle(SlideMicrons(slide, options) * level.downsample) + " microns per pixel");
    outcome.row.width = std::to_string(level.width);
    outcome.row.height = std::to_string(level.height);

    const double microns = SlideMicrons(slide, options) > 0 ? SlideMicrons(slide, options) * level.downsample : 0;
    std::vector<TargetCentre> slideCentres;
    if (centresFromFile(options)) {
        error = givenCentres(job, options, settings, run, slideCentres, microns);
        // GeoJSON places a slide's objects on its full-resolution level.
        if (error.empty() && level.downsample != 1 && geoJsonFile(targetsFileOf(job, options)))
            for (TargetCentre& c : slideCentres) {
                c.x = (c.x + 0.5) / level.downsample - 0.5;
                c.y = (c.y + 0.5) / level.downsample - 0.5;
            }
        if (error.empty())
            error = OffPictureCentre(slideCentres, static_cast<double>(level.width), static_cast<double>(level.height),
                                     targetsFileOf(job, options));
        if (!error.empty())
            return outcome;
    }
    std::optional<PictureStainSetup> stains;
    int margin = 0;
    if (settings.stains.on) {
        stains.emplace();
        error = settleSlideStains(slide, options, settings.stains, levelIndex, *stains, margin);
        if (!error.empty())
            return outcome;
        for (const std::string& note : stains->notes)
            run.say("tintara-batch: warning: " + job.path + ": " + note);
    }
    std::vector<SlideField> fields =
        CutIntoFields(level.width, level.height, options.fieldWidth, options.fieldHeight, levelIndex);
    SlideFieldRun fieldRun(job, options, settings, run, fields, slideCentres, stains ? &*stains : nullptr, margin);
    error = fieldRun.settleThreshold(slide, run.fieldThreads(), microns);
    if (error.empty())
        error = fieldRun.analyse(slide, run.fieldThreads());
    if (!error.empty())
        return outcome;
    const std::string& dir = options.outDir;
    const NucleiMeasurement nuclei = stains ? fieldRun.nuclei() : NucleiMeasurement{};
    if (stains && options.targets == TargetSource::Nuclei && fieldRun.crowdedFields() > 0)
        run.say("tintara-batch: note: " + job.path + ": " + std::to_string(nuclei.nuclei.size()) +
                " nuclei were found; all are measured, and on " + std::to_string(fieldRun.crowdedFields()) +
                " fields only the first " + std::to_string(kMaxNucleusTargets) + " of the field became targets.");
    std::vector<std::string> stainColumns =
        stains ? TargetStainHeader(stains->setup) : std::vector<std::string>{};
    std::vector<TargetRow> targetRows = fieldRun.targets();
    AddMicronColumns(targetRows, stainColumns, microns);
    // The files for other tools place the slide's objects on its full-resolution level.
    std::vector<TargetRow> exportRows;
    NucleiMeasurement exportNuclei;
    if (!options.exports.empty()) {
        exportRows = targetRows;
        for (TargetRow& r : exportRows) {
            r.x = onLevelZero(r.x, level.downsample);
            r.y = onLevelZero(r.y, level.downsample);
        }
        if (stains) {
            exportNuclei.matrix = nuclei.matrix;
            exportNuclei.nuclei = nuclei.nuclei;
            exportNuclei.tiers = nuclei.tiers;
            for (NucleusValues& v : exportNuclei.nuclei) {
                v.x = onLevelZero(v.x, level.downsample);
                v.y = onLevelZero(v.y, level.downsample);
            }
        }
    }
    const auto files = std::make_shared<StagedOutputs>(options.overwrite);
    StagedOutputs& staged = *files;
    if (writeOutput(staged, dir, row.name + ".fields.csv", FieldsCsv(fields), error) &&
        writeOutput(staged, dir, row.name + ".targets.csv",
                    TargetsCsvNamed(targetRows, stainColumns, job.file, settings.setup.looks), error) &&
        (!stains || writeOutput(staged, dir, row.name + ".nuclei.csv", NucleiCsv(nuclei, microns), error)) &&
        writeExports(staged, options, row.name, exportRows, stainColumns, settings.diameter, settings.setup.looks,
                     stains ? &exportNuclei : nullptr, error) &&
        !options.annotate.empty())
        error = WriteSlideOverview(slide, fields, levelIndex, options.annotate,
                                   dir + "/" + row.name + ".overview." + options.annotate, staged.writer());
    if (error.empty())
        outcome.staged = files;
    if (error.empty()) {
        FillSlideSummary(fields, settings.setup, outcome.row);
        if (outcome.row.targets.value_or(0) == 0) {
            const auto background = std::count_if(fields.begin(), fields.end(), [](const SlideField& f) { return f.skipped; });
            const std::string why = static_cast<size_t>(background) == fields.size()
                                        ? "all " + std::to_string(fields.size()) + " fields were taken for background"
                                        : "none was found in the " + std::to_string(fields.size() - background) +
                                              " fields analysed";
            markUnmeasured(outcome.row, job, why, run);
        }
    }
    if (error.empty() && stains) {
        // The fields are measured at the level's pixel size; without one, their sizes in pixels.
        std::string sizes, why;
        NucleusSettings pixels;
        if (!(microns > 0) && InPixels(stains->setup.nuclei, 0, pixels, why, &sizes) && !sizes.empty())
            sizes = kSizesInPixelsCell;
        else
            sizes.clear();
        FillStainSummary(stains->setCell + sizes, stains->setup, nuclei.scores, outcome.row);
    }
    if (error.empty()) {
        double analysed = 0; // the fields not taken for background
        for (const SlideField& f : fields)
            if (!f.skipped)
                analysed += static_cast<double>(f.width) * static_cast<double>(f.height);
        outcome.row.calibration = SummaryCalibrationCells(microns, settings.diameter, analysed,
                                                          static_cast<long long>(targetRows.size()),
                                                          stains ? static_cast<long long>(nuclei.nuclei.size()) : -1);
    }
    return outcome;
}

// The files of a picture's analysis, staged; an error text, empty on success.
std::string writePictureFiles(const PictureJob& job, const std::string& name, const BatchOptions& options,
                              const PictureSettings& settings, QImage picture, PipelineResult& result, double microns,
                              Outcome& outcome)
{
    std::string error;
    const std::string& dir = options.outDir;
    PictureAnalysis& analysis = *result.analysis;
    const NucleiMeasurement* nuclei = result.stainsMeasured ? &result.nuclei : nullptr;
    std::vector<std::string> stainColumns = result.stainColumns;
    std::vector<TargetRow> rows = analysis.rows;
    AddMicronColumns(rows, stainColumns, microns);
    const auto files = std::make_shared<StagedOutputs>(options.overwrite);
    StagedOutputs& staged = *files;
    if (writeOutput(staged, dir, name + ".results.txt", analysis.resultsText, error) &&
        writeOutput(staged, dir, name + ".histosc.txt", analysis.histoscoreText, error) &&
        writeOutput(staged, dir, name + ".html", analysis.reportHtml, error) &&
        writeOutput(staged, dir, name + ".targets.csv",
                    TargetsCsvNamed(rows, stainColumns, job.file, settings.setup.looks), error) &&
        (!nuclei || writeOutput(staged, dir, name + ".nuclei.csv", NucleiCsv(*nuclei, microns), error)) &&
        writeExports(staged, options, name, rows, stainColumns, settings.diameter, settings.setup.looks, nuclei,
                     error) &&
        !options.annotate.empty())
        error = WriteAnnotatedPicture(std::move(picture), analysis, options.annotate,
                                      dir + "/" + name + ".annotated." + options.annotate, staged.writer(), microns);
    if (error.empty())
        outcome.staged = files;
    return error;
}

// The whole job of one picture: read, white balance, targets, analysis and its files. Runs on
// any worker; it shares nothing with the others but the read-only settings and the error stream.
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
    }

    std::vector<TargetCentre> centres;
    if (error.empty())
        error = givenCentres(job, options, settings, run, centres, microns);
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
        error = writePictureFiles(job, row.name, options, settings, std::move(picture), result, microns, outcome);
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

// Whether a file name (its bytes) ends in the extension of a picture or whole slide the tool reads.
bool hasPictureExtension(const std::string& fileName)
{
    static const char* const extensions[] = {"bmp", "jpg", "jpeg", "gif", "ico", "png", "tif", "tiff", "wmf",
                                             "svs", "ndpi", "mrxs", "scn"};
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find(std::begin(extensions), std::end(extensions), extension) != std::end(extensions);
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "3 files that are no pictures (a.txt, b.csv, c.doc)": a kind of entry left out of a folder, with
// the first few names.
std::string leftOutKind(const std::vector<std::string>& names, const char* one, const char* many)
{
    std::string text = std::to_string(names.size()) + " " + (names.size() == 1 ? one : many) + " (";
    const size_t shown = std::min<size_t>(names.size(), 5);
    for (size_t k = 0; k < shown; ++k)
        text += (k ? ", " : "") + FileNameText(names[k]);
    if (names.size() > shown)
        text += " and " + std::to_string(names.size() - shown) + " more";
    return text + ")";
}

// Each folder among the pictures given stands for the pictures directly in it, by their
// extension, sorted by file name byte for byte, so the order and the output names do not depend on
// the locale or the file system. Every name the folder holds is read as its bytes, whatever the
// encoding it was written in. What is left out (files that are no pictures by their extension,
// hidden files, which are the system's or another program's, and subfolders and anything that is
// no regular file) is said, a line for each folder. False, with the reason on err, when no picture
// is left.
bool expandFolders(BatchOptions& options, std::ostream& err)
{
    std::vector<std::string> pictures;
    bool anyFolder = false;
    for (const std::string& given : options.pictures) {
        if (given == "-" || !isFolder(given)) {
            pictures.push_back(given);
            continue;
        }
        anyFolder = true;
        std::string folder = given;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const std::string prefix = folder == "/" ? "/" : folder + "/";
        std::vector<std::string> names, notPictures, hidden, notFiles;
        DIR* listing = ::opendir(given.c_str());
        if (!listing) {
            err << "tintara-batch: cannot read the folder " << given << ": " << std::strerror(errno) << "\n";
            continue;
        }
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat info {};
            const bool file = ::stat((prefix + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
            if (name.front() == '.')
                hidden.push_back(name);
            else if (!file)
                notFiles.push_back(name);
            else if (!hasPictureExtension(name))
                notPictures.push_back(name);
            else
                names.push_back(name);
        }
        ::closedir(listing);
        for (auto* list : {&names, &notPictures, &hidden, &notFiles})
            std::sort(list->begin(), list->end());
        if (names.empty())
            err << "tintara-batch: warning: the folder " << given
                << " holds no picture (BMP, JPEG, GIF, ICO, PNG, TIFF, WMF or a whole slide)\n";
        std::vector<std::string> leftOut;
        if (!notPictures.empty())
            leftOut.push_back(leftOutKind(notPictures, "file that is no picture by its extension",
                                          "files that are no pictures by their extension"));
        if (!hidden.empty())
            leftOut.push_back(leftOutKind(hidden, "hidden entry", "hidden entries"));
        if (!notFiles.empty())
            leftOut.push_back(leftOutKind(notFiles, "subfolder or other entry that is no regular file",
                                          "subfolders or other entries that are no regular files"));
        if (!leftOut.empty()) {
            err << "tintara-batch: note: the folder " << FileNameText(given) << ": left out ";
            for (size_t k = 0; k < leftOut.size(); ++k)
                err << (k == 0 ? "" : k + 1 == leftOut.size() ? " and " : ", ") << leftOut[k];
            err << "\n";
        }
        for (const std::string& name : names)
            pictures.push_back(prefix + name);
    }
    options.pictures = std::move(pictures);
    if (anyFolder && options.pictures.empty()) {
        err << "tintara-batch: no picture given: the folders named hold none\n";
        return false;
    }
    return true;
}


// The runs of this machine into the output folder that were killed outright: their entries added
// to the record, and the pictures whose files they were putting in place finished, their files
// moved to their places and their rows put, so that no file is left without its row. Their
// journals, for the caller to remove once their temporary files are swept from the folder.
std::vector<std::string> finishKilledRuns(const BatchOptions& options, SummaryTable& summary, const LockWait& wait,
                                          std::ostream& err)
{
    std::vector<KilledRunPicture> unfinished;
    std::vector<std::string> notes;
    std::vector<std::string> found = RecoverKilledRuns(options.outDir, wait, unfinished, notes);
    for (const std::string& note : notes)
        err << "tintara-batch: " << note << "\n";
    for (const KilledRunPicture& picture : unfinished) {
        for (const auto& [temporary, place] : picture.files) {
            struct stat info {};
            if (::lstat(temporary.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                std::rename(temporary.c_str(), place.c_str()) != 0)
                err << "tintara-batch: warning: cannot put " << temporary << " in place of " << place << ": "
                    << std::strerror(errno) << "\n";
        }
        if (picture.table.empty())
            continue;
        std::string why;
        if (picture.table == summary.path()) {
            why = summary.put(picture.row);
        } else {
            SummaryTable other(picture.table, SummaryPlace::Named, wait);
            other.replaceReadOnly(options.overwrite);
            why = other.open({picture.row.file});
            if (why.empty())
                why = other.put(picture.row);
            if (why.empty())
                why = other.write();
        }
        if (!why.empty())
            err << "tintara-batch: warning: the row of " << picture.row.file << ", which a killed run analysed: " << why
                << "\n";
    }
    return found;
}

} // namespace

int RunBatch(const BatchOptions& given, std::ostream& err, const BatchStopRequest& stop, std::istream* input,
             std::ostream* out)
{
    BatchOptions options = given;
    if (options.targets == TargetSource::CsvFile && isFolder(options.targetsCsv))
        options.targets = TargetSource::CsvFolder;
    if (options.targets == TargetSource::CsvFolder &&
        !isFolder(options.targetsCsv)) {
        err << "tintara-batch: the targets folder " << options.targetsCsv << " does not exist\n";
        return kBatchUsageError;
    }
    if (!addListedPictures(options, err, input) || !expandFolders(options, err))
        return kBatchUsageError;
    // The study page shows the annotated pictures.
    if (options.report && options.annotate.empty())
        options.annotate = "png";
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
    for (const std::string& problem : setup->problems)
        err << "tintara-batch: warning: " << options.methodSetup << ": " << problem << "\n";
    BatchStains stains;
    if (std::string why; !SettleBatchStains(options, stains, why)) {
        err << "tintara-batch: " << why << "\n";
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
    bool csvInMicrons = false;
    if (options.targets == TargetSource::CsvFile) {
        std::string error;
        if (!ReadTargetCentres(options.targetsCsv, csvCentres, error, options.pixelSize)) {
            // Centres in micrometres are placed with each picture's own pixel size.
            // (Read again only as a regular file: a pipe or a device was refused above.)
            std::string text;
            csvInMicrons = options.pixelSize == 0 &&
                           ReadRegularFile(options.targetsCsv, kMaxKeptFileBytes, text) == FileReadStatus::Ok &&
                           TargetCentresInMicrons(text);
            if (!csvInMicrons) {
                err << "tintara-batch: " << error << "\n";
                return kBatchUsageError;
            }
        }
        if (!csvInMicrons && csvCentres.empty()) {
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
                << "); give them with --detect-setup, or choose --targets nuclei, random or a CSV file\n";
            return kBatchUsageError;
        }
    }
    if (!QDir().mkpath(QString::fromStdString(options.outDir))) {
        err << "tintara-batch: cannot create the output folder " << options.outDir << "\n";
        return kBatchUsageError;
    }

    const std::vector<PictureJob> jobs = planJobs(options, options.pictures);
    const PictureSettings settings{*setup, diameter, csvCentres, stains, csvInMicrons};
    // Notices of a wait on a lock go through the run's error stream once it is there.
    BatchRun* running = nullptr;
    LockWait wait{options.lockTimeout, [&](const std::string& line) {
                      if (running)
                          running->say("tintara-batch: " + line);
                      else
                          err << "tintara-batch: " << line << "\n";
                  }};
    const SummaryPlace place = options.summaryPath.empty() ? SummaryPlace::OutputFolder
                               : options.summaryPath == "-" ? SummaryPlace::StandardOutput
                                                            : SummaryPlace::Named;
    SummaryTable summary(place == SummaryPlace::OutputFolder ? options.outDir + "/summary.csv" : options.summaryPath,
                         place, wait, out ? out : &std::cout);
    summary.replaceReadOnly(options.overwrite);
    // A table that is not ours, or cannot be read, is refused before any picture is analysed; the
    // rows of the pictures given are looked up in the same pass.
    std::vector<std::string> files;
    for (const PictureJob& job : jobs)
        files.push_back(job.file);
    if (const std::string why = summary.open(files); !why.empty()) {
        err << "tintara-batch: " << why << "; no picture was analysed\n";
        return kBatchSomeFailed;
    }
    // Runs of this machine killed outright: their entries recorded, and the pictures whose files
    // they were putting in place finished, before anything else of the folder is touched.
    const std::vector<std::string> killedRuns = finishKilledRuns(options, summary, wait, err);
    // All names are settled before any picture starts, in the order given, so they depend neither
    // on the number of jobs nor on which picture finishes first.
    std::vector<std::string> names;
    if (const std::string why = ClaimOutputNames(options.outDir, options.pictures, names, wait, !killedRuns.empty());
        !why.empty()) {
        err << "tintara-batch: " << why << "\n";
        return kBatchSomeFailed;
    }
    for (const std::string& journal : killedRuns)
        ::unlink(journal.c_str());
    std::vector<SetupFileRecord> setupFiles;
    if (const std::string why = ReadRunSetupFiles(options, setupFiles); !why.empty()) {
        err << "tintara-batch: " << why << "\n";
        return kBatchUsageError;
    }
    const std::string setupSha256 = RunSetupSha256(setupFiles);
    RunRecord record(options.outDir, options.commandLine.empty() ? std::vector<std::string>{"tintara-batch"}
                                                                 : options.commandLine,
                     setupFiles, setupSha256);
    record.setTable(place == SummaryPlace::StandardOutput ? std::string() : summary.path());
    record.setLockWait(wait);
    {
        std::string note;
        if (const std::string why = record.open(note); !why.empty())
            err << "tintara-batch: warning: cannot record the run: " << why << "\n";
        if (!note.empty())
            err << "tintara-batch: warning: " << note << "\n";
    }
    std::optional<StudyPage> page;
    if (options.report)
        page.emplace(options.outDir, options.overwrite);
    const std::string pageTable = place == SummaryPlace::StandardOutput ? std::string() : summary.path();

    BatchRun run(options, jobs, std::move(names), MethodCaption(setup->method), summary, err, stop);
    running = &run;
    run.setDiameter(diameter);
    run.setSetupSha256(setupSha256);
    std::atomic<bool> recordFailed{false}, pageFailed{false};
    run.setOnStaged([&](size_t k, const Outcome& outcome) {
        if (const std::string why =
                record.stage(k, outcome.row, outcome.pictureSha256, options, outcome.staged->files());
            !why.empty() && !recordFailed.exchange(true))
            run.say("tintara-batch: warning: cannot record the run: " + why);
    });
    run.setOnFinished([&](size_t k, const SummaryRow& row, const Outcome& outcome) {
        if (const std::string why = record.add(k, row, outcome.pictureSha256, options);
            !why.empty() && !recordFailed.exchange(true))
            run.say("tintara-batch: warning: cannot record the run: " + why);
        if (page)
            page->changed(row.name, row.file);
        if (page)
            if (const std::string why = page->update(pageTable, [&] { return summary.text(); }, false);
                !why.empty() && !pageFailed.exchange(true))
                run.say("tintara-batch: warning: cannot write the study page: " + why);
    });
    run.setStains(&stains);
    if (options.json)
        run.printJsonTo(out ? out : &std::cout);
    // Stopped at once (a second Ctrl-C): the table and the record are brought up to date first,
    // so the record says how the run ended and holds every picture it finished.
    SetStopAtOnceAction([&](int signal) {
        run.holdFilesBeingPutInPlace();
        summary.writeBeforeExit();
        record.close(128 + signal, true);
    });
    const struct Unset {
        ~Unset() { SetStopAtOnceAction({}); }
    } unset;

    const unsigned jobsGiven =
        std::max(1u, options.jobs > 0 ? static_cast<unsigned>(options.jobs) : std::thread::hardware_concurrency());
    const unsigned workers = std::min<unsigned>(jobsGiven, static_cast<unsigned>(std::max<size_t>(jobs.size(), 1)));
    run.setFieldThreads(jobsGiven / workers);
    auto work = [&] {
        while (const std::optional<size_t> k = run.take()) {
            // What the file is as its analysis begins, so that the hash is taken of that file.
            const std::optional<FileIdentity> before = IdentityOfFile(jobs[*k].path);
            Outcome outcome;
            try {
                outcome = analyseOne(jobs[*k], run.row(*k), options, settings, run);
            } catch (const std::bad_alloc&) {
                outcome.error = "not enough memory for the picture";
            } catch (const std::exception& e) {
                // On a worker thread an escaping exception would end the whole program.
                outcome.error = std::string("the analysis stopped: ") + e.what();
            }
            step("analysed", jobs[*k].path);
            // A stop asked for leaves the hash of a file of hundreds of gigabytes within a second.
            const std::string changed = HashAnalysedFile(jobs[*k].path, before, outcome.pictureSha256,
                                                         [&run] { return run.stopAsked(); });
            if (!changed.empty() && outcome.error.empty())
                outcome.error = changed;
            run.finish(*k, outcome);
        }
    };
    // Each worker decodes its next picture into the memory its last one held, when of one size.
    const PictureMemoryKeeping keepPictureMemory(static_cast<int>(workers));
    // The calling thread is one of the workers, so one job runs the pictures where it always did.
    run.work(workers, work);
    int status = run.close();
    if (const std::string why = record.close(status); !why.empty()) {
        err << "tintara-batch: cannot record the run: " << why << "\n";
        status = status == kBatchAllAnalysed ? kBatchSomeFailed : status;
    }
    if (page)
        if (const std::string why = page->update(pageTable, [&] { return summary.text(); }, true); !why.empty()) {
            err << "tintara-batch: cannot write the study page: " << why << "\n";
            status = status == kBatchAllAnalysed ? kBatchSomeFailed : status;
        }
    return status;
}

void SetBatchStepHook(BatchStepHook hook) { stepHook() = std::move(hook); }

int RunNames(const BatchOptions& given, std::ostream& out, std::ostream& err, std::istream* input)
{
    BatchOptions options = given;
    if (!addListedPictures(options, err, input) || !expandFolders(options, err))
        return kBatchUsageError;
    if (!QDir().mkpath(QString::fromStdString(options.outDir))) {
        err << "tintara-batch: cannot create the output folder " << options.outDir << "\n";
        return kBatchUsageError;
    }
    std::vector<std::string> names;
    const LockWait wait{options.lockTimeout, [&](const std::string& line) { err << "tintara-batch: " << line << "\n"; }};
    if (const std::string why = ClaimOutputNames(options.outDir, options.pictures, names, wait); !why.empty()) {
        err << "tintara-batch: " << why << "\n";
        return kBatchSomeFailed;
    }
    std::vector<OutputName> table;
    for (size_t k = 0; k < names.size(); ++k)
        table.push_back({names[k], CanonicalPicturePath(options.pictures[k])});
    out << OutputNamesCsv(table);
    return kBatchAllAnalysed;
}

int RunMerge(const BatchOptions& options, std::ostream& err, std::ostream* out)
{
    std::vector<std::string> texts;
    for (const std::string& path : options.mergeInputs) {
        std::string text;
        if (ReadRegularFile(path, kMaxSummaryBytes, text) != FileReadStatus::Ok) {
            err << "tintara-batch: cannot read the table " << path << "\n";
            return kBatchSomeFailed;
        }
        texts.push_back(std::move(text));
    }
    const LockWait wait{options.lockTimeout, [&](const std::string& line) { err << "tintara-batch: " << line << "\n"; }};
    const bool toOutput = options.mergeOutput == "-";
    SummaryTable table(options.mergeOutput, toOutput ? SummaryPlace::StandardOutput : SummaryPlace::Named, wait,
                       out ? out : &std::cout);
    table.replaceReadOnly(options.overwrite);
    std::string why = table.open();
    if (why.empty())
        why = table.merge(texts, options.mergeInputs);
    if (!why.empty()) {
        err << "tintara-batch: " << why << "\n";
        return kBatchSomeFailed;
    }
    return kBatchAllAnalysed;
}

bool BatchRunDraws(const std::vector<std::string>& args)
{
    const BatchParse parsed = parseBatchArguments(args);
    const std::optional<BatchOptions>& o = parsed.options;
    // The study page's thumbnails come from annotated pictures, drawn even when none were asked for.
    return o && !o->help && !o->version && !o->merge && !o->names && (!o->annotate.empty() || o->report);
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
        return RunMerge(*parsed.options, err, &out);
    if (parsed.options->names)
        return RunNames(*parsed.options, out, err, input);
    BatchOptions options = *parsed.options;
    options.commandLine.assign(1, "tintara-batch");
    options.commandLine.insert(options.commandLine.end(), args.begin(), args.end());
    return RunBatch(options, err, stop, input, &out);
}

} // namespace tintara
