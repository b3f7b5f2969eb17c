#include "io/batch/summary_table.h"

#include "core/base/atomic_file.h"
#include "core/base/kept_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace tintara {

namespace {

namespace fs = std::filesystem;

// This machine's name as it may stand in a file name.
std::string hostName()
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0')
        return "localhost";
    std::string host;
    for (const char* c = buffer; *c && host.size() < 40; ++c)
        host += std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '_' ? *c : '-';
    return host;
}

// "PID HOST" of the run holding a lock, as it writes it into the lock file.
std::string holderText() { return std::to_string(::getpid()) + " " + hostName() + "\n"; }

std::string secondsText(double seconds)
{
    const long long tenths = std::llround(seconds * 10);
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// An advisory lock held on a hidden file beside a table: the table itself cannot carry the lock,
// as every write replaces it by a new file. The lock file is kept, since removing it would let
// two runs lock two different files. While it holds the lock a run writes its process number and
// machine into it, so a run waiting on it can say who it waits for.
class FileLock {
public:
    FileLock(const std::string& path, const std::string& table, const LockWait& wait)
    {
        // Never through a planted link, and without waiting on a planted pipe.
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0666);
        if (fd_ >= 0) {
            // In a folder others may write to, they may lock its tables too.
            struct stat folder {};
            const size_t slash = path.find_last_of('/');
            const std::string dir = slash == std::string::npos ? "." : path.substr(0, std::max<size_t>(slash, 1));
            struct stat own {};
            if (::stat(dir.c_str(), &folder) == 0 && ::fstat(fd_, &own) == 0) {
                mode_t mode = own.st_mode & 07777;
                if (folder.st_mode & S_IWGRP)
                    mode |= S_IRGRP | S_IWGRP;
                if (folder.st_mode & S_IWOTH)
                    mode |= S_IROTH | S_IWOTH;
                ::fchmod(fd_, mode);
            }
        } else if (errno == EEXIST) {
            fd_ = ::open(path.c_str(), O_RDWR | flags);
            // A lock file another user made, that this one may only read, still locks.
            if (fd_ < 0 && errno == EACCES)
                fd_ = ::open(path.c_str(), O_RDONLY | flags);
            else
                writable_ = fd_ >= 0;
        }
        if (fd_ >= 0 && !writable_) {
            const int mode = ::fcntl(fd_, F_GETFL);
            writable_ = mode >= 0 && (mode & O_ACCMODE) == O_RDWR;
        }
        if (fd_ < 0 && errno == ELOOP) {
            error_ = "the lock file " + path +
                     " is a symbolic link; a lock file is never followed through a link, which someone may have"
                     " planted to make the run write elsewhere: remove the link and run again";
            return;
        }
        if (fd_ < 0) {
            error_ = "cannot open the lock file " + path + ": " + std::strerror(errno);
            return;
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            error_ = "the lock file " + path + " is not a regular file";
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        bool told = false;
        std::chrono::milliseconds pause(1);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error_ = "cannot lock " + path + ": " + std::strerror(errno);
                return;
            }
            const double waited =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (wait.timeoutSeconds >= 0 && waited >= wait.timeoutSeconds) {
                error_ = "gave up waiting for the lock of " + table + " after " + secondsText(wait.timeoutSeconds) +
                         " (--lock-timeout): " + holder() + "; nothing was written to it";
                return;
            }
            if (!told && waited >= kLockNoticeSeconds && wait.say) {
                wait.say("waiting for the lock of " + table + ": " + holder() +
                         (wait.timeoutSeconds >= 0 ? "; giving up after " + secondsText(wait.timeoutSeconds) : ""));
                told = true;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
        locked_ = true;
        if (writable_) {
            const std::string me = holderText();
            if (::ftruncate(fd_, 0) == 0)
                [[maybe_unused]] const ssize_t n = ::pwrite(fd_, me.data(), me.size(), 0);
        }
    }
    ~FileLock()
    {
        if (locked_ && writable_)
            [[maybe_unused]] const int cleared = ::ftruncate(fd_, 0);
        if (locked_)
            ::flock(fd_, LOCK_UN);
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const std::string& error() const { return error_; }

private:
    // Who holds the lock, as far as the lock file says.
    std::string holder() const
    {
        char buffer[128] = {};
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer - 1, 0);
        std::string text(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        const size_t space = text.find(' ');
        const size_t end = text.find('\n');
        if (space == std::string::npos || end == std::string::npos || space == 0 ||
            text.find_first_not_of("0123456789") != space)
            return "another process holds it (one that does not say which)";
        return "process " + text.substr(0, space) + " on " + text.substr(space + 1, end - space - 1) + " holds it";
    }

    int fd_ = -1;
    bool locked_ = false;
    bool writable_ = false;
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

bool plainAbsolute(const std::string& path)
{
    if (path.empty() || path[0] != '/' || (path.size() > 1 && path.back() == '/'))
        return false;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part.empty() || part == "." || part == "..")
            return path.size() == 1;
        start = end + 1;
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether a file of the output folder is a temporary file that a run killed before it could
// rename it left behind: one of this machine whose run is gone, or one named as earlier versions
// named them (under the lock held here, no run of today writes those).
bool staleTemporary(const std::string& name, const std::string& host)
{
    const size_t tmp = name.rfind(".tmp");
    if (tmp == std::string::npos || tmp == 0)
        return false;
    const std::string base = name.substr(0, tmp);
    bool ours = base == "summary.csv" || base == ".names.csv";
    for (const char* suffix : kOutputSuffixes)
        ours = ours || endsWith(base, suffix);
    if (!ours)
        return false;
    const std::string rest = name.substr(tmp + 4);
    if (rest.size() == 6 && rest.find('.') == std::string::npos)
        return true;
    // ".HOST.PID.XXXXXX"
    if (rest.size() < 10 || rest[0] != '.')
        return false;
    const size_t last = rest.rfind('.');
    const size_t middle = rest.rfind('.', last - 1);
    if (last == std::string::npos || middle == std::string::npos || middle == 0 || rest.size() - last != 7)
        return false;
    const std::string pid = rest.substr(middle + 1, last - middle - 1);
    if (rest.substr(1, middle - 1) != host || pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos ||
        pid.size() > 9)
        return false;
    return ::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH;
}

// The regular files of a folder, by name; stale temporary files are removed on the way.
std::unordered_set<std::string> folderFiles(const std::string& dir)
{
    std::unordered_set<std::string> files;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder)
        return files;
    const std::string host = hostName();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            regular = ::lstat((dir + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
        }
        if (!regular)
            continue;
        if (staleTemporary(name, host) && ::unlink((dir + "/" + name).c_str()) == 0)
            continue;
        files.insert(name);
    }
    ::closedir(folder);
    return files;
}

} // namespace

std::string PictureIdentity(const std::string& file)
{
    if (file.empty() || plainAbsolute(file))
        return file;
    return CanonicalPicturePath(file);
}

std::string CanonicalPicturePath(const std::string& file)
{
    if (file.empty())
        return file;
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    if (ec)
        return file;
    const fs::path canonical = fs::weakly_canonical(absolute, ec);
    std::string identity = ec ? absolute.lexically_normal().string() : canonical.string();
    while (identity.size() > 1 && identity.back() == '/')
        identity.pop_back();
    return identity;
}

std::string OutputTemporaryPattern(const std::string& path)
{
    return path + ".tmp." + hostName() + "." + std::to_string(::getpid()) + ".XXXXXX";
}

SummaryTable::SummaryTable(std::string path, SummaryPlace place, LockWait wait, std::ostream* standardOutput)
    : path_(std::move(path)), place_(place), wait_(std::move(wait)), out_(standardOutput), rows_(PictureIdentity)
{
}

SummaryTable::~SummaryTable()
{
    if (journal_ < 0)
        return;
    ::close(journal_);
    // Rows not in the table stay in the journal for the next run to put there.
    if (!journalRows_)
        ::unlink(journalPath_.c_str());
}

void SummaryTable::journal(const SummaryRow& row)
{
    if (place_ == SummaryPlace::StandardOutput)
        return;
    if (journal_ < 0) {
        const size_t slash = path_.find_last_of('/');
        // Several tables of one process (runs at once in one program) keep journals of their own.
        static std::atomic<unsigned> tables{0};
        journalPath_ = (slash == std::string::npos ? std::string() : path_.substr(0, slash + 1)) + "." +
                       path_.substr(slash == std::string::npos ? 0 : slash + 1) + ".journal." + hostName() + "." +
                       std::to_string(::getpid()) + "-" + std::to_string(++tables);
        journal_ = ::open(journalPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (journal_ < 0)
            return; // the table itself still holds every row once it is written
        // Every column, so that a row with stains or a pixel size is kept whole.
        std::string header;
        for (const std::string& column : SummaryColumns())
            header += (header.empty() ? "" : ",") + column;
        header += "\r\n";
        journalHeader_ = static_cast<off_t>(header.size());
        [[maybe_unused]] const ssize_t n = ::write(journal_, header.data(), header.size());
    }
    std::string line;
    for (const std::string& cell : SummaryCells(row))
        line += (line.empty() ? "" : ",") + CsvField(cell);
    line += "\r\n";
    // One write each, so a row is in the journal whole or (killed while writing it) cut short at
    // its end, where the journal's reader drops it.
    if (::write(journal_, line.data(), line.size()) == static_cast<ssize_t>(line.size()))
        journalRows_ = true;
}

std::string SummaryTable::recover()
{
    const std::string dir = folderOf(path_);
    const size_t slash = path_.find_last_of('/');
    const std::string prefix = "." + path_.substr(slash == std::string::npos ? 0 : slash + 1) + ".journal.";
    const std::string host = hostName();
    std::vector<std::string> recovered;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder)
        return {};
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const size_t dot = rest.rfind('.');
        if (dot == std::string::npos || rest.substr(0, dot) != host)
            continue;
        const std::string pid = rest.substr(dot + 1, rest.find('-', dot) - dot - 1);
        if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (::kill(static_cast<pid_t>(std::stol(pid)), 0) == 0 || errno != ESRCH)
            continue; // that run is still going
        const std::string file = dir + "/" + name;
        std::string text;
        if (ReadRegularFile(file, kMaxSummaryBytes, text) != FileReadStatus::Ok)
            continue;
        // A row the run was writing when it was killed is cut short: it is left out.
        const size_t end = text.rfind("\r\n");
        text.resize(end == std::string::npos ? 0 : end + 2);
        // Its rows are put as a run puts them, so the table gains only the columns they fill.
        std::vector<SummaryRow> journalled;
        std::string why;
        if (ParseSummaryCsv(text, journalled)) {
            for (const SummaryRow& row : journalled)
                rows_.put(row);
        } else if (!rows_.putTable(text, why)) {
            continue;
        }
        recovered.push_back(file);
    }
    ::closedir(folder);
    if (recovered.empty())
        return {};
    std::string why;
    if (!writeFileAtomic(path_, rows_.text(), &why, false))
        return why;
    written_ = seen();
    for (const std::string& file : recovered)
        ::unlink(file.c_str());
    if (wait_.say)
        wait_.say("the rows of " + std::to_string(recovered.size()) +
                  (recovered.size() == 1 ? " run" : " runs") + " that ended before writing them are put into " + path_);
    return {};
}

SummaryTable::Seen SummaryTable::seen() const
{
    Seen s;
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0)
        return s;
    s.device = info.st_dev;
    s.inode = info.st_ino;
    s.size = info.st_size;
    s.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return s;
}

std::string SummaryTable::open()
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    if (place_ == SummaryPlace::StandardOutput)
        return {};
    struct stat info {};
    if (place_ == SummaryPlace::Named && ::lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // The table a user names through a link is the file the link names, written beside it.
        char* resolved = ::realpath(path_.c_str(), nullptr);
        if (!resolved)
            return "the summary table " + path_ + " is a link to nothing that exists; it is left as it is";
        const std::string target = resolved;
        std::free(resolved);
        if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return "the summary table " + path_ + " is a link to " + target +
                   ", which is not a regular file; it is left as it is (give - to write the table to the standard "
                   "output)";
        if (::access(folderOf(target).c_str(), W_OK) != 0)
            return "the summary table " + path_ + " is a link to " + target + ", whose folder cannot be written";
        path_ = target;
    }
    const FileLock lock(lockPathOf(path_), path_, wait_);
    if (!lock.error().empty())
        return lock.error();
    if (std::string why = load(); !why.empty())
        return why;
    return recover();
}

std::string SummaryTable::load()
{
    struct stat info {};
    written_ = seen();
    if (::lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // A link planted in the output folder holds no table of this folder: it is replaced.
        rows_ = SummaryRows(PictureIdentity);
        return {};
    }
    std::string text;
    switch (ReadRegularFile(path_, kMaxSummaryBytes, text)) {
    case FileReadStatus::TooLarge:
        return "the summary table " + path_ + " is larger than can be read; it is left as it is";
    case FileReadStatus::Unreadable:
        return "cannot read the summary table " + path_ + "; it is left as it is";
    case FileReadStatus::NotRegular:
        return path_ + " is not a summary table of tintara-batch (not a regular file); it is left as it is";
    case FileReadStatus::Missing:
        rows_ = SummaryRows(PictureIdentity);
        return {};
    case FileReadStatus::Ok:
        break;
    }
    std::string why;
    if (!rows_.read(text, why))
        return path_ + " is not a summary table of tintara-batch: " + why + "; it is left as it is";
    return {};
}

std::string SummaryTable::put(const SummaryRow& row, bool settled)
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    const size_t at = rows_.put(row);
    pending_.push_back({row, settled});
    if (settled)
        journal(row);
    if (place_ == SummaryPlace::StandardOutput) {
        settled_.resize(std::max(settled_.size(), at + 1));
        settled_[at] = settled;
    }
    return writeLocked(false);
}

std::string SummaryTable::write()
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    return writeLocked(true);
}

bool SummaryTable::hasGoodRow(const std::string& file)
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    return rows_.hasGoodRow(file);
}

size_t SummaryTable::unwrittenRows()
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    // A picture whose row only stands in for it was not analysed: no result is missing.
    std::unordered_map<std::string, bool> settled;
    for (const auto& [row, done] : pending_)
        settled[row.file] = done;
    return static_cast<size_t>(std::count_if(settled.begin(), settled.end(), [](const auto& s) { return s.second; }));
}

std::string SummaryTable::text()
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    return rows_.text();
}

std::string SummaryTable::journalWithRows()
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    return journalRows_ ? journalPath_ : std::string();
}

std::string SummaryTable::writeLocked(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && everWritten_ && now - lastWrite_ < interval_)
        return {};
    if (place_ == SummaryPlace::StandardOutput) {
        if (!headerPrinted_) {
            *out_ << rows_.headerLine() << "\r\n";
            printedColumns_ = rows_.columns();
        }
        headerPrinted_ = true;
        // Rows in the order they were put, each once it is settled (all of them at the end).
        while (printed_ < rows_.size() && (force || settled_[printed_])) {
            const std::string& line = rows_.line(printed_++);
            if (rows_.columns() == printedColumns_) {
                *out_ << line << "\r\n";
                continue;
            }
            std::vector<std::string> cells;
            std::string_view raw;
            CsvRecords(line).next(cells, raw);
            std::string mapped;
            for (size_t k = 0; k < printedColumns_.size(); ++k) {
                const auto at = std::find(rows_.columns().begin(), rows_.columns().end(), printedColumns_[k]);
                const auto i = static_cast<size_t>(at - rows_.columns().begin());
                mapped += (k ? "," : "") + CsvField(i < cells.size() ? cells[i] : std::string());
            }
            *out_ << mapped << "\r\n";
        }
        out_->flush();
        pending_.clear();
        lastWrite_ = now;
        everWritten_ = true;
        return {};
    }
    // Nothing put, nothing to write (a run whose pictures all kept their earlier results).
    if (pending_.empty())
        return {};
    const FileLock lock(lockPathOf(path_), path_, wait_);
    if (!lock.error().empty())
        return lock.error();
    if (!(seen() == written_)) {
        // Another run wrote the table since: its rows, with this run's on them.
        if (std::string why = load(); !why.empty())
            return why;
        for (const auto& pending : pending_)
            rows_.put(pending.first);
    }
    std::string why;
    if (!writeFileAtomic(path_, rows_.text(), &why, false))
        return why;
    written_ = seen();
    pending_.clear();
    if (journal_ >= 0 && ::ftruncate(journal_, journalHeader_) == 0)
        journalRows_ = false;
    everWritten_ = true;
    lastWrite_ = std::chrono::steady_clock::now();
    // A large table is written less often, so writing it never takes more than a tenth of the run.
    interval_ = std::max(std::chrono::milliseconds(1000),
                         std::chrono::duration_cast<std::chrono::milliseconds>(10 * (lastWrite_ - now)));
    return {};
}

std::string SummaryTable::merge(const std::vector<std::string>& texts, const std::vector<std::string>& names)
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    std::optional<FileLock> lock;
    if (place_ != SummaryPlace::StandardOutput) {
        lock.emplace(lockPathOf(path_), path_, wait_);
        if (!lock->error().empty())
            return lock->error();
        if (!(seen() == written_))
            if (std::string why = load(); !why.empty())
                return why;
    }
    std::vector<std::string_view> views(texts.begin(), texts.end());
    std::string why;
    size_t failed = 0;
    if (!rows_.putTables(views, failed, why))
        return names[failed] + " is not a summary table of tintara-batch: " + why;
    if (place_ == SummaryPlace::StandardOutput) {
        *out_ << rows_.text();
        out_->flush();
        return {};
    }
    if (!writeFileAtomic(path_, rows_.text(), &why, false))
        return why;
    written_ = seen();
    return {};
}

std::string ClaimOutputNames(const std::string& outDir, const std::vector<std::string>& files,
                             std::vector<std::string>& claimed, const LockWait& wait)
{
    claimed.clear();
    const std::string summary = outDir + "/summary.csv";
    const FileLock lock(lockPathOf(summary), summary, wait);
    if (!lock.error().empty())
        return lock.error();
    const std::string registry = outDir + "/.names.csv";
    std::vector<OutputName> names;
    std::string text;
    const FileReadStatus status = ReadRegularFile(registry, kMaxSummaryBytes, text);
    if (status == FileReadStatus::TooLarge || status == FileReadStatus::Unreadable)
        return "cannot read the output names " + registry + "; nothing is written to " + outDir;
    std::unordered_map<std::string, size_t> byIdentity;
    std::unordered_set<std::string> held;
    auto know = [&](const OutputName& n) {
        byIdentity.emplace(PictureIdentity(n.file), names.size());
        held.insert(n.name);
        names.push_back(n);
    };
    std::vector<OutputName> read;
    if (status == FileReadStatus::Ok && ParseOutputNamesCsv(text, read)) {
        names.reserve(read.size() + files.size());
        byIdentity.reserve(read.size() + files.size());
        held.reserve(read.size() + files.size());
        for (const OutputName& n : read)
            know(n);
    } else {
        // A folder written before names were kept: the names its table records are those of its
        // pictures' files.
        std::vector<SummaryRow> rows;
        std::string table;
        if (ReadRegularFile(summary, kMaxSummaryBytes, table) == FileReadStatus::Ok && ParseSummaryCsv(table, rows)) {
            byIdentity.reserve(rows.size() + files.size());
            held.reserve(rows.size() + files.size());
        }
        for (const SummaryRow& r : rows)
            if (!r.name.empty() && !held.count(r.name) && !byIdentity.count(PictureIdentity(r.file)))
                know({r.name, r.file});
    }
    const size_t before = names.size();
    // Listed once, when a new name is first needed.
    std::optional<std::unordered_set<std::string>> present;
    std::unordered_map<std::string, int> nextSuffix;
    bool renamed = false;
    const auto hasOutputs = [&](const std::string& name) {
        for (const char* suffix : kOutputSuffixes)
            if (present->count(name + suffix))
                return true;
        return false;
    };
    for (const std::string& file : files) {
        const std::string identity = CanonicalPicturePath(file);
        const auto at = byIdentity.find(identity);
        if (at != byIdentity.end()) {
            const std::string& recorded = names[at->second].name;
            if (recorded.size() <= kMaxOutputNameBytes) {
                claimed.push_back(recorded);
                continue;
            }
            // A name longer than output names are made now: a run before them took it, and could
            // write no file under it where it was too long. Kept where it has files; else the
            // picture is named anew.
            if (!present)
                present = folderFiles(outDir);
            if (hasOutputs(recorded)) {
                claimed.push_back(recorded);
                continue;
            }
        }
        if (!present)
            present = folderFiles(outDir);
        int& from = nextSuffix[PictureStem(file)];
        const std::string name = FreeOutputName(
            file,
            [&](const std::string& candidate) {
                // index.html is the folder's study page (--report), never a picture's report.
                return held.count(candidate) || candidate == kStudyPageName || hasOutputs(candidate);
            },
            &from);
        if (at != byIdentity.end()) {
            names[at->second].name = name;
            held.insert(name);
            renamed = true;
        } else {
            know({name, identity});
        }
        claimed.push_back(name);
    }
    if (!present)
        folderFiles(outDir); // for its clean-up
    std::string why;
    if ((names.size() != before || renamed) && !writeFileAtomic(registry, OutputNamesCsv(names), &why, false))
        return why;
    return {};
}

} // namespace tintara
