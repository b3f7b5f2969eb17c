#include "io/batch/batch_job.h"

#include "core/base/file_name_text.h"
#include "core/base/ini_profile.h"
#include "core/base/kept_file.h"
#include "core/base/numbers.h"
#include "core/colour/sort_methods.h"
#include "core/detection/detection_setup_file.h"
#include "core/detection/detection_setup_text.h"
#include "io/batch/batch_command_line.h"
#include "io/batch/run_record.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/stat.h>

namespace tintara::batchjob {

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

namespace {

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

} // namespace

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

std::optional<SortSetup> ReadRunMethodSetup(const BatchOptions& options, std::ostream& err, std::string& bytes)
{
    // Stains measured without a colour-type setup: the unsorted view sorts nothing, so every
    // colour-type column stays empty.
    if (options.methodSetup.empty())
        return SortSetup{};
    if (const std::string why = WhyTextFileCannotBeRead(options.methodSetup, bytes); !why.empty()) {
        err << "tintara-batch: cannot read the sort-method setup file " << options.methodSetup << ": " << why << "\n";
        return std::nullopt;
    }
    std::optional<SortSetup> setup = SortSetupOfText(bytes);
    if (!setup) {
        err << "tintara-batch: cannot read the sort-method setup file " << options.methodSetup << "\n";
        return std::nullopt;
    }
    if (setup->method == 0 && SortSetupTextSavedUnsorted(bytes)) {
        err << "tintara-batch: the setup file " << options.methodSetup
            << " was saved under the unsorted view (\"" << MethodCaption(0)
            << "\"), which sorts nothing; choose a sort method's tab in the Sort methods window, set its readers"
               " and save the setup file there\n";
        return std::nullopt;
    }
    if (setup->method == 0 || !isSortMethod(setup->method)) {
        err << "tintara-batch: the setup file " << options.methodSetup << " names no sort method\n";
        return std::nullopt;
    }
    for (const std::string& problem : setup->problems)
        err << "tintara-batch: warning: " << options.methodSetup << ": " << problem << "\n";
    return setup;
}

// A type with one border reader and not the other fails every picture with the same message;
// it is said once, naming the file. False when the setup has one.
bool CheckBorderReaders(const BatchOptions& options, const SortSetup& setup, std::ostream& err)
{
    for (size_t t = 0; t < 6; ++t)
        if ((setup.left[t] == kUnsetColor) != (setup.right[t] == kUnsetColor)) {
            err << "tintara-batch: the setup file " << options.methodSetup << " cannot be used: type " << t + 1
                << " of its sort method has a " << (setup.left[t] == kUnsetColor ? "right" : "left")
                << " border reader but no valid " << (setup.left[t] == kUnsetColor ? "left" : "right")
                << " one (a colour value from 0 to 16777215)\n";
            return false;
        }
    return true;
}

bool ReadRunCentres(const BatchOptions& options, std::ostream& err, std::vector<TargetCentre>& csvCentres,
                    bool& csvInMicrons, TargetsFileContext& csvContext)
{
    csvInMicrons = false;
    if (options.targets != TargetSource::CsvFile)
        return true;
    std::string error;
    csvContext.micronsPerPixel = options.pixelSize;
    const bool read = ReadTargetCentres(options.targetsCsv, csvCentres, error, csvContext);
    for (const std::string& note : csvContext.notes)
        err << "tintara-batch: note: " << options.targetsCsv << ": " << note << "\n";
    if (!read) {
        // Centres in micrometres are placed with each picture's own pixel size.
        // (Read again only as a regular file: a pipe or a device was refused above.)
        std::string text;
        csvInMicrons = options.pixelSize == 0 &&
                       ReadRegularFile(options.targetsCsv, kMaxKeptFileBytes, text) == FileReadStatus::Ok &&
                       TargetCentresInMicrons(text);
        if (!csvInMicrons) {
            err << "tintara-batch: " << error << "\n";
            return false;
        }
    }
    if (!csvInMicrons && csvCentres.empty()) {
        err << "tintara-batch: the targets file " << options.targetsCsv << " holds no target\n";
        return false;
    }
    if (csvContext.pictureColumn.empty() && csvCentres.size() > static_cast<size_t>(kMaxTargets))
        err << "tintara-batch: warning: " << csvCentres.size() - kMaxTargets << " of the "
            << csvCentres.size() << " target lines of " << options.targetsCsv
            << " are dropped (every line after the " << kMaxTargets
            << "th target): at most " << kMaxTargets << " targets are placed on a picture\n";
    return true;
}

bool SettleRunDetection(const BatchOptions& options, std::ostream& err, const std::string& methodBytes,
                        std::string& detectBytes, BatchDetection& detection)
{
    if (options.targets != TargetSource::Detect)
        return true;
    // Detection without etalon colours would take the whole picture for one object.
    const bool ownFile = !options.detectSetup.empty() && options.detectSetup != options.methodSetup;
    const std::string detectSetup = ownFile ? options.detectSetup : options.methodSetup;
    if (ownFile)
        if (const std::string why = WhyTextFileCannotBeRead(detectSetup, detectBytes); !why.empty()) {
            err << "tintara-batch: cannot read the auto-detect setup file " << detectSetup << ": " << why << "\n";
            return false;
        }
    const std::string& bytes = ownFile ? detectBytes : methodBytes;
    const IniDocument document = IniDocument::parse(bytes);
    const bool hasSettings = !document.keys(kAutoDetectSection).empty();
    if (const double scale = ReadWorkingScale(document); scale > 0) {
        if (!options.quiet)
            err << "tintara-batch: detection works on each picture and field at scale " << formatSingle(scale)
                << ", the scale " << detectSetup << " records for its sizes\n";
    } else if (hasSettings) {
        err << "tintara-batch: warning: the auto-detect setup file " << detectSetup
            << " does not record the scale its sizes were set at (" << kWorkingScaleKey
            << "), so each picture or field is scaled as the detection window scales a picture of its width,"
               " and what is found depends on that width; save the setup from the detection window again to"
               " record it\n";
    }
    if (!hasSettings) {
        err << "tintara-batch: " << detectSetup << " holds no detection settings (section " << kAutoDetectSection
            << "); give them with --detect-setup, or choose --targets nuclei, random or a CSV file\n";
        return false;
    }
    detection = SettleBatchDetection(bytes);
    return true;
}
} // namespace tintara::batchjob
