#include "io/batch/batch_job.h"
#include "io/batch/batch_run.h"

#include "core/program/shared_procedures.h"

#include <fstream>
#include <sys/stat.h>

namespace tintara::batchjob {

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

// The targets a file gives for a picture (one file for all, or the picture's own); an error text,
// empty on success.
std::string givenCentres(const PictureJob& job, const BatchOptions& options, const PictureSettings& settings,
                         BatchRun& run, std::vector<TargetCentre>& centres, double microns,
                         std::vector<std::string>* classes)
{
    std::string error;
    if (options.targets == TargetSource::CsvFile && (settings.csvInMicrons || settings.csvPerPicture)) {
        TargetsFileContext context;
        context.micronsPerPixel = microns;
        context.picture = job.path;
        if (!ReadTargetCentres(options.targetsCsv, centres, error, context))
            return error;
        if (classes)
            *classes = std::move(context.classes);
    } else if (options.targets == TargetSource::CsvFile) {
        centres = settings.csvCentres;
        if (classes)
            *classes = settings.csvClasses;
    } else if (options.targets == TargetSource::CsvFolder) {
        TargetsFileContext context;
        context.micronsPerPixel = microns;
        if (!ReadTargetCentres(job.targetsFile, centres, error, context))
            return error;
        for (const std::string& note : context.notes)
            run.say("tintara-batch: note: " + job.targetsFile + ": " + note);
        if (classes)
            *classes = std::move(context.classes);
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

} // namespace tintara::batchjob
