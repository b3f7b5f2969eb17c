#include "io/batch/summary_table.h"

#include "core/base/atomic_file.h"
#include "core/base/kept_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tintara {

namespace {

// An advisory lock held on a hidden file beside a table: the table itself cannot carry the lock,
// as every write replaces it by a new file. The lock file is kept, since removing it would let
// two runs lock two different files.
class FileLock {
public:
    explicit FileLock(const std::string& path)
    {
        // Never through a planted link, and without waiting on a planted pipe.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            error_ = "cannot open the lock file " + path + ": " + std::strerror(errno);
            return;
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            error_ = "the lock file " + path + " is not a regular file";
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error_ = "cannot lock " + path + ": " + std::strerror(errno);
                return;
            }
        }
        locked_ = true;
    }
    ~FileLock()
    {
        if (locked_)
            ::flock(fd_, LOCK_UN);
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    bool locked_ = false;
    std::string error_;
};

// The lock of a table: ".NAME.lock" beside it.
std::string lockPathOf(const std::string& table)
{
    const size_t slash = table.find_last_of('/');
    if (slash == std::string::npos)
        return "." + table + ".lock";
    return table.substr(0, slash + 1) + "." + table.substr(slash + 1) + ".lock";
}

// Outputs are only ever written as regular files; anything else of their name (a link planted
// there) holds no picture's results and is replaced like any file of the picture itself.
bool regularFile(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

SummaryTable::SummaryTable(std::string path, bool keepForeign) : path_(std::move(path)), keepForeign_(keepForeign) {}

std::string SummaryTable::put(const SummaryRow& row) { return putAll({row}); }

std::string SummaryTable::putAll(const std::vector<SummaryRow>& newRows)
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    const FileLock lock(lockPathOf(path_));
    if (!lock.error().empty())
        return lock.error();
    std::vector<SummaryRow> rows;
    std::string text;
    switch (ReadRegularFile(path_, kMaxSummaryBytes, text)) {
    case FileReadStatus::TooLarge:
        return "the summary table " + path_ + " is larger than can be read; it is left as it is";
    case FileReadStatus::Unreadable:
        return "cannot read the summary table " + path_ + "; it is left as it is";
    case FileReadStatus::Ok:
        if (text.empty() || ParseSummaryCsv(text, rows))
            break;
        [[fallthrough]];
    case FileReadStatus::NotRegular:
        // A table that is not ours is started afresh, as a run always did, unless its name was
        // given by hand.
        if (keepForeign_)
            return path_ + " is not a summary table of tintara-batch; it is left as it is";
        rows.clear();
        break;
    case FileReadStatus::Missing:
        break;
    }
    for (const SummaryRow& row : newRows)
        MergeSummaryRow(rows, row);
    std::string why;
    if (!writeFileAtomic(path_, SummaryCsv(rows), &why, false))
        return why;
    return {};
}

std::string ClaimOutputNames(const std::string& outDir, const std::vector<std::string>& files,
                             std::vector<std::string>& claimed)
{
    claimed.clear();
    const std::string summary = outDir + "/summary.csv";
    const FileLock lock(lockPathOf(summary));
    if (!lock.error().empty())
        return lock.error();
    const std::string registry = outDir + "/.names.csv";
    std::vector<OutputName> names;
    std::string text;
    const FileReadStatus status = ReadRegularFile(registry, kMaxSummaryBytes, text);
    if (status == FileReadStatus::TooLarge || status == FileReadStatus::Unreadable)
        return "cannot read the output names " + registry + "; nothing is written to " + outDir;
    if (status != FileReadStatus::Ok || !ParseOutputNamesCsv(text, names)) {
        // A folder written before names were kept: the names its table records are those of its
        // pictures' files.
        names.clear();
        std::vector<SummaryRow> rows;
        std::string table;
        if (ReadRegularFile(summary, kMaxSummaryBytes, table) == FileReadStatus::Ok && ParseSummaryCsv(table, rows))
            for (const SummaryRow& r : rows) {
                bool known = r.name.empty();
                for (const OutputName& n : names)
                    known = known || n.name == r.name || n.file == r.file;
                if (!known)
                    names.push_back({r.name, r.file});
            }
    }
    const size_t before = names.size();
    for (const std::string& file : files)
        claimed.push_back(ClaimOutputName(names, file, [&](const std::string& candidate) {
            for (const char* suffix : kOutputSuffixes)
                if (regularFile(outDir + "/" + candidate + suffix))
                    return true;
            return false;
        }));
    std::string why;
    if (names.size() != before && !writeFileAtomic(registry, OutputNamesCsv(names), &why, false))
        return why;
    return {};
}

} // namespace tintara
