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

// An advisory lock held on a hidden file beside the table: the table itself cannot carry the
// lock, as every write replaces it by a new file. The lock file is kept, since removing it would
// let two runs lock two different files.
class FolderLock {
public:
    explicit FolderLock(const std::string& outDir)
    {
        const std::string path = outDir + "/.summary.csv.lock";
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
    ~FolderLock()
    {
        if (locked_)
            ::flock(fd_, LOCK_UN);
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    bool locked_ = false;
    std::string error_;
};

} // namespace

SummaryTable::SummaryTable(std::string outDir) : outDir_(std::move(outDir)) {}

std::string SummaryTable::put(const SummaryRow& row)
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    const FolderLock lock(outDir_);
    if (!lock.error().empty())
        return lock.error();
    std::vector<SummaryRow> rows;
    // A table that is not ours (or none) is started afresh, as a run always did.
    if (const std::optional<std::string> text = ReadKeptFile(path()); !text || !ParseSummaryCsv(*text, rows))
        rows.clear();
    MergeSummaryRow(rows, row);
    std::string why;
    if (!writeFileAtomic(path(), SummaryCsv(rows), &why, false))
        return why;
    return {};
}

} // namespace tintara
