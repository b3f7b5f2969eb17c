#pragma once
// The run of tintara-batch over its pictures: the pool that hands them out in order, the progress
// on the error stream, the summary table's rows as each picture starts and finishes, the lines of
// --json, and the run's closing line and exit status.
#include "io/batch/batch_job.h"
#include "io/batch/staged_outputs.h"
#include "core/analysis/batch_progress.h"
#include "core/analysis/summary_json.h"
#include "core/base/version.h"
#include "io/batch/worker_pool.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>

namespace tintara::batchjob {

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

} // namespace tintara::batchjob
