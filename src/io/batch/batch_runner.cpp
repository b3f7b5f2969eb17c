#include "io/batch/batch_runner.h"

#include "core/analysis/batch_analysis.h"
#include "core/analysis/batch_csv.h"
#include "io/batch/batch_pictures.h"
#include "io/batch/summary_table.h"
#include "core/colour/sort_methods.h"
#include "core/detection/detection_setup_file.h"
#include "io/picture/pixel_buffer_image.h"
#include "io/picture/picture_file.h"
#include "core/targets/random_targets.h"
#include "core/base/atomic_file.h"
#include "core/base/ini_profile.h"
#include "core/base/temporary_files.h"
#include "core/program/shared_procedures.h"
#include "core/whitebalance/white_balance.h"
#include "core/colour/sort_setup_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <set>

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
                               ".annotated.jpg", ".annotated.gif"}) {
        const QString name = base + suffix;
        const QFileInfo info(dir.filePath(name));
        if (info.isFile() || info.isSymLink())
            dir.remove(name);
    }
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
    SummaryTable summary(options.outDir);
    bool anyFailed = false;
    for (size_t k = 0; k < jobs.size(); ++k) {
        if (const int signal = stop ? stop() : 0) {
            err << "tintara-batch: stopped after " << k << " of " << jobs.size() << " pictures\n";
            return 128 + signal;
        }
        const PictureJob& job = jobs[k];
        if (!options.quiet)
            err << "picture " << (k + 1) << " of " << jobs.size() << ": " << job.path << "\n";
        SummaryRow row;
        row.file = job.path;
        row.method = MethodCaption(setup->method);

        // Until its files are written the table says so, should the run be stopped at once.
        SummaryRow pending = row;
        pending.error = "not finished: the run stopped while this picture was being analysed";
        if (const std::string why = summary.put(pending); !why.empty()) {
            err << "tintara-batch: " << why << "\n";
            return kBatchSomeFailed;
        }

        std::string error;
        const PictureReadResult read = ReadPictureFile(QString::fromStdString(job.path));
        cDIBSection picture;
        for (const QString& note : read.notes)
            err << "tintara-batch: " << job.path << ": note: " << note.toStdString() << "\n";
        if (!read.ok())
            error = read.error.isEmpty() ? "not a readable picture" : read.error.toStdString();
        else if (!DIBFromImage(read.image, picture))
            error = "not enough memory for the picture";

        if (error.empty() && options.whiteBalance) {
            cDIBSection corrected;
            corrected.Create(picture.Width(), picture.Height());
            CorrectPicture(picture, corrected, ComputeShifts(rgbColor(options.wbRed, options.wbGreen, options.wbBlue)));
            picture = std::move(corrected);
        }

        std::vector<TargetCentre> centres;
        if (error.empty()) {
            switch (options.targets) {
            case TargetSource::CsvFile:
                centres = csvCentres;
                break;
            case TargetSource::Random:
                for (const GridPoint& p : RandomTargetPositions(picture.Width(), picture.Height(), options.randomCount))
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
                AnalysePicture(picture, centres, diameter, *setup, work.path().toStdString(), analysis);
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
                error = WriteAnnotatedPicture(ImageFromDIB(picture), analysis, options.annotate,
                                              dir + "/" + job.stem + ".annotated." + options.annotate);
        }
        if (error.empty() && analysis.unplacedCentres > 0 && options.targets == TargetSource::Detect)
            err << "tintara-batch: warning: " << job.path << ": " << analysis.unplacedCentres << " of the "
                << centres.size() << " objects found are left out: at most " << kMaxTargets
                << " targets are placed on a picture\n";
        if (error.empty()) {
            FillSummaryRow(analysis, row);
        } else {
            anyFailed = true;
            row.error = error;
            err << "tintara-batch: " << job.path << ": " << error << "\n";
            removeOutputs(options, job.stem);
        }
        if (const std::string why = summary.put(row); !why.empty()) {
            err << "tintara-batch: " << why << "\n";
            return kBatchSomeFailed;
        }
    }
    if (const int signal = stop ? stop() : 0)
        return 128 + signal;
    return anyFailed ? kBatchSomeFailed : kBatchAllAnalysed;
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
    return RunBatch(*parsed.options, err, stop);
}

} // namespace tintara
