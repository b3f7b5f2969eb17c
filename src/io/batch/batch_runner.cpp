#include "io/batch/batch_runner.h"
#include "io/batch/batch_command_line.h"

#include "io/batch/batch_job.h"
#include "io/batch/batch_run.h"
#include "io/batch/run_record.h"
#include "io/batch/stop_signals.h"
#include "io/batch/study_page.h"
#include "io/batch/summary_table.h"
#include "io/picture/picture_memory.h"
#include "core/base/kept_file.h"
#include "core/base/version.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <thread>
#include <unistd.h>

namespace tintara {

namespace batchjob {

namespace {

BatchStepHook& stepHook()
{
    static BatchStepHook hook;
    return hook;
}

} // namespace

void step(const char* name, const std::string& what)
{
    if (stepHook())
        stepHook()(name, what);
}

} // namespace batchjob

using namespace batchjob;

namespace {

// What a run settles before its first picture: the options with the pictures of folders and
// lists, and the setup every picture is analysed with. Each setup file is read once, into bytes:
// the analysis is made with what those bytes say, and the run's record hashes them.
struct RunSetup {
    BatchOptions options;
    std::string methodBytes, detectBytes, stainBytes;
    std::optional<SortSetup> sort;
    BatchStains stains;
    BatchDetection detection;
    int diameter = 12;
    std::vector<TargetCentre> csvCentres;
    bool csvInMicrons = false;
    TargetsFileContext csvContext; // what the one targets file said of itself
};

// Settles the run's options and setup; an exit status when the run cannot begin, else none.
std::optional<int> settleRun(const BatchOptions& given, std::ostream& err, std::istream* input, RunSetup& run)
{
    BatchOptions& options = run.options;
    options = given;
    if (options.targets == TargetSource::CsvFile && isFolder(options.targetsCsv))
        options.targets = TargetSource::CsvFolder;
    if (options.targets == TargetSource::CsvFolder && !isFolder(options.targetsCsv)) {
        err << "tintara-batch: the targets folder " << options.targetsCsv << " does not exist\n";
        return kBatchUsageError;
    }
    if (!addListedPictures(options, err, input) || !expandFolders(options, err))
        return kBatchUsageError;
    // The study page shows the annotated pictures.
    if (options.report && options.annotate.empty())
        options.annotate = "png";
    run.sort = ReadRunMethodSetup(options, err, run.methodBytes);
    if (!run.sort)
        return kBatchUsageError;
    if (std::string why; !SettleBatchStains(options, run.methodBytes, run.stains, why, &run.stainBytes)) {
        err << "tintara-batch: " << why << "\n";
        return kBatchUsageError;
    }
    if (!CheckBorderReaders(options, *run.sort, err))
        return kBatchUsageError;
    run.diameter = options.diameterGiven ? options.diameter : SortSetupDiameter(*run.sort).value_or(12);
    if (!ReadRunCentres(options, err, run.csvCentres, run.csvInMicrons, run.csvContext))
        return kBatchUsageError;
    if (options.targets == TargetSource::Random && options.randomCount > kMaxTargets)
        err << "tintara-batch: warning: random:" << options.randomCount << " asks for more than " << kMaxTargets
            << " targets; the grid stops at " << kMaxTargets << ", the most placed on a picture\n";
    if (!SettleRunDetection(options, err, run.methodBytes, run.detectBytes, run.detection))
        return kBatchUsageError;
    if (!QDir().mkpath(QString::fromStdString(options.outDir))) {
        err << "tintara-batch: cannot create the output folder " << options.outDir << "\n";
        return kBatchUsageError;
    }
    return std::nullopt;
}

// Where the summary table goes.
SummaryPlace summaryPlace(const BatchOptions& options)
{
    return options.summaryPath.empty()       ? SummaryPlace::OutputFolder
           : options.summaryPath == "-"      ? SummaryPlace::StandardOutput
                                             : SummaryPlace::Named;
}

// Opens the table (refused, if it is not ours, before any picture is analysed; the rows of the
// pictures given are looked up in the same pass), finishes the runs of this machine killed
// outright and claims the pictures' output names. An exit status when the run cannot go on.
std::optional<int> openTable(const BatchOptions& options, const std::vector<PictureJob>& jobs, SummaryTable& summary,
                             const LockWait& wait, std::vector<std::string>& names, std::ostream& err)
{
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
    if (const std::string why = ClaimOutputNames(options.outDir, options.pictures, names, wait, !killedRuns.empty());
        !why.empty()) {
        err << "tintara-batch: " << why << "\n";
        return kBatchSomeFailed;
    }
    for (const std::string& journal : killedRuns)
        ::unlink(journal.c_str());
    return std::nullopt;
}

// The record and the study page hear of each picture as it is staged and finished.
void followPictures(BatchRun& run, RunRecord& record, std::optional<StudyPage>& page, const std::string& pageTable,
                    SummaryTable& summary, const BatchOptions& options, std::atomic<bool>& recordFailed,
                    std::atomic<bool>& pageFailed)
{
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
}

// Analyses the pictures on the run's workers, each picture's file hashed as it was analysed.
void workThrough(BatchRun& run, const std::vector<PictureJob>& jobs, const BatchOptions& options,
                 const PictureSettings& settings)
{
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
}

// The run over the pictures of a settled run: its table, names, record and page, the pictures,
// and the exit status.
int runPictures(const RunSetup& setup, std::ostream& err, const BatchStopRequest& stop, std::ostream* out)
{
    const BatchOptions& options = setup.options;
    const std::vector<PictureJob> jobs = planJobs(options, options.pictures);
    // A table of many pictures that names none of this run's was made for another study.
    const TargetsFileContext& csvContext = setup.csvContext;
    if (!csvContext.namedPictures.empty() &&
        std::none_of(jobs.begin(), jobs.end(), [&](const PictureJob& job) {
            return std::any_of(csvContext.namedPictures.begin(), csvContext.namedPictures.end(),
                               [&](const std::string& named) { return CellNamesPicture(named, job.path); });
        })) {
        err << "tintara-batch: the targets file " << options.targetsCsv << " names the picture of each row in its column "
            << csvContext.pictureColumn << ", and none of them is a picture of this run (it names "
            << csvContext.namedPictures.front()
            << (csvContext.namedPictures.size() > 1
                    ? " and " + std::to_string(csvContext.namedPictures.size() - 1) + " more"
                    : std::string())
            << ")\n";
        return kBatchUsageError;
    }
    PictureSettings settings{*setup.sort,       setup.diameter,     setup.csvCentres,
                             setup.stains,      setup.csvInMicrons, &setup.detection};
    settings.csvPerPicture = !csvContext.pictureColumn.empty();
    settings.csvClasses = csvContext.classes;
    // Notices of a wait on a lock go through the run's error stream once it is there.
    BatchRun* running = nullptr;
    LockWait wait{options.lockTimeout, [&](const std::string& line) {
                      if (running)
                          running->say("tintara-batch: " + line);
                      else
                          err << "tintara-batch: " << line << "\n";
                  }};
    const SummaryPlace place = summaryPlace(options);
    SummaryTable summary(place == SummaryPlace::OutputFolder ? options.outDir + "/summary.csv" : options.summaryPath,
                         place, wait, out ? out : &std::cout);
    summary.replaceReadOnly(options.overwrite);
    std::vector<std::string> names;
    if (const std::optional<int> status = openTable(options, jobs, summary, wait, names, err))
        return *status;
    const std::vector<SetupFileRecord> setupFiles =
        RunSetupRecords(options, setup.methodBytes, setup.detectBytes, setup.stainBytes);
    const std::string setupSha256 = RunSetupSha256(setupFiles);
    RunRecord record(options.outDir, options.commandLine.empty() ? std::vector<std::string>{"tintara-batch"}
                                                                 : options.commandLine,
                     setupFiles, setupSha256);
    const std::string table = place == SummaryPlace::StandardOutput ? std::string() : summary.path();
    record.setTable(table);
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

    BatchRun run(options, jobs, std::move(names),
                 options.methodSetup.empty() ? std::string() : MethodCaption(setup.sort->method), summary, err, stop);
    running = &run;
    run.setDiameter(setup.diameter);
    run.setSetupSha256(setupSha256);
    std::atomic<bool> recordFailed{false}, pageFailed{false};
    followPictures(run, record, page, table, summary, options, recordFailed, pageFailed);
    run.setStains(&setup.stains);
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
    workThrough(run, jobs, options, settings);
    int status = run.close();
    if (const std::string why = record.close(status); !why.empty()) {
        err << "tintara-batch: cannot record the run: " << why << "\n";
        status = status == kBatchAllAnalysed ? kBatchSomeFailed : status;
    }
    if (page)
        if (const std::string why = page->update(table, [&] { return summary.text(); }, true); !why.empty()) {
            err << "tintara-batch: cannot write the study page: " << why << "\n";
            status = status == kBatchAllAnalysed ? kBatchSomeFailed : status;
        }
    return status;
}

} // namespace

int RunBatch(const BatchOptions& given, std::ostream& err, const BatchStopRequest& stop, std::istream* input,
             std::ostream* out)
{
    RunSetup setup;
    if (const std::optional<int> status = settleRun(given, err, input, setup))
        return *status;
    return runPictures(setup, err, stop, out);
}

void SetBatchStepHook(BatchStepHook hook) { batchjob::stepHook() = std::move(hook); }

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
