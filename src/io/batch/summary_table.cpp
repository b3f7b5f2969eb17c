#include "io/batch/summary_table.h"

#include "core/base/atomic_file.h"
#include "core/base/kept_file.h"
#include "core/base/temporary_files.h"
#include "io/batch/table_reader.h"

#include <algorithm>
#include <bitset>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace tintara {

namespace {

namespace fs = std::filesystem;

bool plainAbsolute(std::string_view path)
{
    if (path.empty() || path[0] != '/' || (path.size() > 1 && path.back() == '/'))
        return false;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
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
    const std::string host = LockHostName();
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


// The file names of a picture's outputs that end the same as study pages' do.
bool studyPageNumber(std::string_view rest)
{
    return !rest.empty() && rest.size() <= 9 && rest.front() != '0' &&
           rest.find_first_not_of("0123456789") == std::string_view::npos;
}

// The lengths of a few texts, to pass over most others without hashing them.
struct Lengths {
    std::bitset<1024> has;
    void add(size_t n) { has.set(std::min<size_t>(n, has.size() - 1)); }
    bool maybe(size_t n) const { return has[std::min<size_t>(n, has.size() - 1)]; }
};

// Whether a cell is sure to be a plain absolute path, as the tool writes a picture's file: a
// quick look for what would make it another (a "." or an empty part, a slash at its end).
bool surelyPlain(std::string_view cell)
{
    if (cell.empty() || cell.front() != '/' || cell.back() == '/')
        return false;
    size_t k = 0;
#if defined(__SSE2__)
    // Sixteen places at a time: it is asked of every row of a table.
    const __m128i slash = _mm_set1_epi8('/'), dot = _mm_set1_epi8('.');
    for (; k + 17 <= cell.size(); k += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell.data() + k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell.data() + k + 1));
        const __m128i found = _mm_and_si128(_mm_cmpeq_epi8(here, slash),
                                            _mm_or_si128(_mm_cmpeq_epi8(next, slash), _mm_cmpeq_epi8(next, dot)));
        if (_mm_movemask_epi8(found) != 0)
            return false;
    }
#endif
    for (; k + 1 < cell.size(); ++k)
        if (cell[k] == '/' && (cell[k + 1] == '/' || cell[k + 1] == '.'))
            return false;
    return true;
}

// The same for a cell of a record, where the reader's look at the whole record mostly tells.
bool plainCell(const TableReader& reader, std::string_view cell)
{
    if (!reader.mayHoldOddSlash(cell))
        return !cell.empty() && cell.front() == '/' && cell.back() != '/';
    return surelyPlain(cell);
}

// The identity of the picture a row's file cell names, as the table's readers take it.
std::string identityOfCell(std::string_view cell)
{
    // The tool writes canonical paths: taken as they are, without asking the file system.
    if (!cell.empty() && cell.front() == '/') {
        const std::string file(cell);
        if (plainAbsolute(file))
            return file;
        return PictureIdentity(file);
    }
    return PictureIdentity(FileNameOfCell(std::string(cell)));
}

// A file opened for reading, closed when this goes.
struct ReadOnlyFile {
    int fd = -1;
    explicit ReadOnlyFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~ReadOnlyFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
};

bool writeAllTo(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The lines of rows, each with its line end.
std::string linesOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string notOurs(const std::string& path, const std::string& why)
{
    return path + " is not a summary table of tintara-batch: " + why + "; it is left as it is";
}

// The index of a table: ".NAME.index" beside it. It holds, after a head that names the table's
// device, inode, length and time of last change when it was written, the 64-bit hash of the
// picture of each of the table's rows (FNV-1a of its identity). A run that finds it matching the
// table under the table's lock knows which pictures have no row without reading the table: an
// index is written only by a run that read the whole table or wrote it, and any change to the
// table by another hand changes what the head must name.
std::string indexPathOf(const std::string& table)
{
    const size_t slash = table.find_last_of('/');
    if (slash == std::string::npos)
        return "." + table + ".index";
    return table.substr(0, slash + 1) + "." + table.substr(slash + 1) + ".index";
}

uint64_t identityHash(std::string_view identity)
{
    uint64_t h = 14695981039346656037ull;
    for (const char c : identity)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

constexpr size_t kIndexHead = 128;

std::string indexHead(const struct stat& table, uint64_t count)
{
    std::string head = "tintara-batch table index 1 " + std::to_string(table.st_dev) + " " +
                       std::to_string(table.st_ino) + " " + std::to_string(table.st_size) + " " +
                       std::to_string(table.st_mtim.tv_sec) + "." + std::to_string(table.st_mtim.tv_nsec) + " " +
                       std::to_string(count);
    head.resize(kIndexHead - 1, ' ');
    return head + "\n";
}

// The hashes of an index that matches the table as it is (table: its stat); false when there is
// none, or it does not match.
bool readIndex(const std::string& path, const struct stat& table, std::vector<uint64_t>& hashes)
{
    hashes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closed{fd};
    struct stat info {};
    char head[kIndexHead];
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::pread(fd, head, kIndexHead, 0) != kIndexHead)
        return false;
    const std::string_view text(head, kIndexHead);
    const std::string prefix = indexHead(table, 0);
    // The head up to the count is the table's; the count is what follows it.
    const size_t count = prefix.find_last_of(' ', prefix.find_last_not_of(" \n"));
    if (text.substr(0, count + 1) != std::string_view(prefix).substr(0, count + 1))
        return false;
    uint64_t rows = 0;
    const auto [end, ec] = std::from_chars(head + count + 1, head + kIndexHead, rows);
    if (ec != std::errc() || (*end != ' ' && *end != '\n') ||
        static_cast<uint64_t>(info.st_size) < kIndexHead + 8 * rows)
        return false;
    hashes.resize(static_cast<size_t>(rows));
    const size_t bytes = 8 * hashes.size();
    return bytes == 0 || ::pread(fd, hashes.data(), bytes, kIndexHead) == static_cast<ssize_t>(bytes);
}

bool writeIndex(const std::string& path, const struct stat& table, const std::vector<uint64_t>& hashes)
{
    std::string bytes = indexHead(table, hashes.size());
    bytes.append(reinterpret_cast<const char*>(hashes.data()), 8 * hashes.size());
    return writeFileAtomic(path, bytes, nullptr, false);
}

// Adds hashes to an index that matched the table before a write (before), and makes it match the
// table after it (after). False when it did not match or cannot be written: it then matches
// neither, and is made anew by the next run that reads the whole table.
bool addToIndex(const std::string& path, const struct stat& before, const struct stat& after, uint64_t count,
                const std::vector<uint64_t>& added)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closed{fd};
    char head[kIndexHead];
    const std::string expected = indexHead(before, count);
    if (::pread(fd, head, kIndexHead, 0) != kIndexHead || std::string_view(head, kIndexHead) != expected)
        return false;
    const size_t bytes = 8 * added.size();
    const std::string updated = indexHead(after, count + added.size());
    // The hashes first, then the head: an index cut short between the two matches no table.
    return (bytes == 0 || ::pwrite(fd, added.data(), bytes, static_cast<off_t>(kIndexHead + 8 * count)) ==
                              static_cast<ssize_t>(bytes)) &&
           ::pwrite(fd, updated.data(), kIndexHead, 0) == kIndexHead;
}

} // namespace

bool StudyPageName(const std::string& name)
{
    if (name == kStudyPageName)
        return true;
    const std::string prefix = std::string(kStudyPageName) + "-page-";
    return name.rfind(prefix, 0) == 0 && studyPageNumber(std::string_view(name).substr(prefix.size()));
}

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
    return path + ".tmp." + LockHostName() + "." + std::to_string(::getpid()) + ".XXXXXX";
}


SummaryTable::SummaryTable(std::string path, SummaryPlace place, LockWait wait, std::ostream* standardOutput)
    : path_(std::move(path)), place_(place), wait_(std::move(wait)), out_(standardOutput), shape_(PictureIdentity),
      rows_(PictureIdentity)
{
}

SummaryTable::~SummaryTable() { closeJournal(); }

void SummaryTable::closeJournal()
{
    if (journal_ < 0)
        return;
    ::close(journal_);
    journal_ = -1;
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
                       path_.substr(slash == std::string::npos ? 0 : slash + 1) + ".journal." + LockHostName() + "." +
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

std::vector<std::pair<std::string, std::vector<SummaryRow>>> SummaryTable::killedRunsJournals() const
{
    std::vector<std::pair<std::string, std::vector<SummaryRow>>> found;
    const std::string dir = folderOf(path_);
    const size_t slash = path_.find_last_of('/');
    const std::string prefix = "." + path_.substr(slash == std::string::npos ? 0 : slash + 1) + ".journal.";
    const std::string host = LockHostName();
    DIR* folder = ::opendir(dir.c_str());
    if (!folder)
        return found;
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
        std::vector<SummaryRow> rows;
        if (!ParseSummaryCsv(text, rows))
            continue;
        found.emplace_back(file, std::move(rows));
    }
    ::closedir(folder);
    return found;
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
    s.regular = S_ISREG(info.st_mode);
    return s;
}

std::string SummaryTable::open(const std::vector<std::string>& files)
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
    if (!overwrite_ && ::lstat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode) && IsReadOnlyFile(path_))
        return "the summary table " + path_ +
               " is read-only, which keeps it as it is; it is left as it is (--overwrite writes it all the same)";
    FileLock lock(LockPathOf(path_), path_, wait_);
    if (!lock.error().empty())
        return lock.error();
    const auto killed = killedRunsJournals();
    std::vector<std::string> wanted;
    wanted.reserve(files.size());
    for (const std::string& file : files)
        wanted.push_back(PictureIdentity(file));
    for (const auto& [journalFile, rows] : killed)
        for (const SummaryRow& row : rows)
            wanted.push_back(PictureIdentity(row.file));
    if (std::string why = scan(wanted, true, true); !why.empty())
        return why;
    if (killed.empty())
        return {};
    // Their rows are put as a run puts them, so the table gains only the columns they fill.
    for (const auto& [journalFile, rows] : killed)
        for (const SummaryRow& row : rows)
            pending_.push_back({row, true});
    if (std::string why = writeLocked(true, &lock); !why.empty())
        return why;
    for (const auto& [journalFile, rows] : killed)
        ::unlink(journalFile.c_str());
    if (wait_.say)
        wait_.say("the rows of " + std::to_string(killed.size()) + (killed.size() == 1 ? " run" : " runs") +
                  " that ended before writing them are put into " + path_);
    return {};
}

std::string SummaryTable::scan(const std::vector<std::string>& wanted, bool check, bool locked)
{
    written_ = seen();
    std::unordered_map<std::string_view, size_t> looked; // wanted identity -> its place in wanted
    Lengths lengths;
    looked.reserve(wanted.size());
    for (size_t k = 0; k < wanted.size(); ++k) {
        looked.emplace(wanted[k], k);
        lengths.add(wanted[k].size());
        known_[wanted[k]] = Known{};
    }
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) {
        // None yet, or a link planted in the output folder, which holds no table of this folder and
        // is replaced.
        fileColumns_.clear();
        shape_ = SummaryRows(PictureIdentity);
        byteOrderMark_ = false;
        return {};
    }
    if (!S_ISREG(info.st_mode))
        return path_ + " is not a summary table of tintara-batch (not a regular file); it is left as it is";
    ReadOnlyFile file(path_);
    if (file.fd < 0)
        return "cannot read the summary table " + path_ + "; it is left as it is";
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return path_ + " is not a summary table of tintara-batch (not a regular file); it is left as it is";
    // Under the lock the index tells, when it matches the table, whether any of the pictures has a
    // row; when none has, the table's header is all that is read.
    std::vector<uint64_t> indexed;
    const bool indexValid = locked && readIndex(indexPathOf(path_), info, indexed);
    bool noneListed = indexValid;
    if (indexValid && !wanted.empty()) {
        // The few pictures looked for against every hash of the index, in one pass.
        std::vector<uint64_t> sought;
        for (const std::string& identity : wanted)
            sought.push_back(identityHash(identity));
        std::sort(sought.begin(), sought.end());
        const uint64_t lowest = sought.front(), highest = sought.back();
        for (const uint64_t h : indexed)
            if (h >= lowest && h <= highest && std::binary_search(sought.begin(), sought.end(), h)) {
                noneListed = false;
                break;
            }
    }
    if (locked) {
        indexed_ = indexValid;
        indexCount_ = indexed.size();
    }
    // Under the lock no one shortens the table: it is read through a mapped window.
    TableReader reader(file.fd, size_t{1} << 20, locked);
    TableReader::Result result = reader.next();
    if (result == TableReader::Unreadable)
        return "cannot read the summary table " + path_ + "; it is left as it is";
    if (result == TableReader::OpenQuote)
        return notOurs(path_, "line " + std::to_string(reader.line()) + " opens a quote that is never closed");
    SummaryRows shape(PictureIdentity);
    std::string why;
    if (result == TableReader::End) {
        fileColumns_.clear();
        shape_ = std::move(shape);
        byteOrderMark_ = reader.byteOrderMark();
        return {};
    }
    if (!shape.read(std::string(reader.raw()) + "\r\n", why))
        return notOurs(path_, why);
    fileColumns_ = reader.split();
    byteOrderMark_ = reader.byteOrderMark();
    const size_t cells = fileColumns_.size();
    const auto fileAt = static_cast<size_t>(std::find(fileColumns_.begin(), fileColumns_.end(), "file") - fileColumns_.begin());
    const auto errorAt = static_cast<size_t>(std::find(fileColumns_.begin(), fileColumns_.end(), "error") - fileColumns_.begin());
    std::vector<bool> found(wanted.size(), false);
    // Read whole under the lock without a matching index: the index is made on the way.
    const bool indexing = locked && check && !indexValid;
    std::vector<uint64_t> hashes;
    while (!noneListed && (result = reader.next()) == TableReader::Record) {
        if (reader.raw().empty())
            continue;
        if (reader.cells() != cells) {
            if (!check)
                continue;
            return notOurs(path_, "line " + std::to_string(reader.line()) + " has " + std::to_string(reader.cells()) +
                                      (reader.cells() == 1 ? " cell" : " cells") + " where the header names " +
                                      std::to_string(cells) + " columns");
        }
        if (looked.empty() && !indexing)
            continue;
        const std::string_view cell = fileAt == 0 ? reader.first() : std::string_view(reader.split()[fileAt]);
        auto at = lengths.maybe(cell.size()) ? looked.find(cell) : looked.end();
        const bool plain = plainCell(reader, cell);
        if (at == looked.end() && !plain) {
            const std::string identity = identityOfCell(cell);
            at = looked.find(identity);
            if (indexing)
                hashes.push_back(identityHash(identity));
        } else if (indexing) {
            hashes.push_back(identityHash(plain ? cell : std::string_view(identityOfCell(cell))));
        }
        // A table edited by hand may name a picture twice: the first row is the picture's.
        if (at == looked.end() || found[at->second])
            continue;
        found[at->second] = true;
        Known& k = known_[wanted[at->second]];
        k.exists = true;
        k.good = reader.split()[errorAt].empty();
        k.line = std::string(reader.raw());
    }
    if (!noneListed && result == TableReader::Unreadable)
        return "cannot read the summary table " + path_ + "; it is left as it is";
    if (!noneListed && result == TableReader::OpenQuote)
        return notOurs(path_, "line " + std::to_string(reader.line()) + " opens a quote that is never closed");
    if (indexing && writeIndex(indexPathOf(path_), info, hashes)) {
        indexed_ = true;
        indexCount_ = hashes.size();
    }
    // This run's rows so far, in the columns the table has now.
    for (const auto& [row, settled] : pending_)
        if (settled)
            shape.put(row);
    shape_ = std::move(shape);
    return {};
}

std::string SummaryTable::load()
{
    written_ = seen();
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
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
        return notOurs(path_, why);
    return {};
}

std::string SummaryTable::put(const SummaryRow& row, bool settled)
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    pending_.push_back({row, settled});
    if (settled)
        journal(row);
    if (place_ == SummaryPlace::StandardOutput) {
        const size_t at = rows_.put(row);
        settled_.resize(std::max(settled_.size(), at + 1));
        settled_[at] = settled;
        return writeStandardOutput(false);
    }
    if (settled)
        shape_.put(row);
    return writeLocked(false);
}

std::string SummaryTable::write()
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    return place_ == SummaryPlace::StandardOutput ? writeStandardOutput(true) : writeLocked(true);
}

std::string SummaryTable::writeBeforeExit()
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    std::string why = place_ == SummaryPlace::StandardOutput ? writeStandardOutput(true) : writeLocked(true);
    closeJournal();
    return why;
}

bool SummaryTable::hasGoodRow(const std::string& file)
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    if (place_ == SummaryPlace::StandardOutput)
        return rows_.hasGoodRow(file);
    const std::string identity = PictureIdentity(file);
    for (auto p = pending_.rbegin(); p != pending_.rend(); ++p)
        if (p->second && PictureIdentity(p->first.file) == identity)
            return p->first.error.empty();
    auto at = known_.find(identity);
    if (at == known_.end()) {
        // A picture the run did not name at the start: looked up on its own (the table as last
        // written stays what the next write compares with).
        const Seen before = written_;
        const bool read = scan({identity}, false, false).empty();
        written_ = before;
        if (!read)
            return false;
        at = known_.find(identity);
    }
    return at != known_.end() && at->second.exists && at->second.good;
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
    if (place_ == SummaryPlace::StandardOutput)
        return rows_.text();
    SummaryRows whole(PictureIdentity);
    std::string text, why;
    if (ReadRegularFile(path_, kMaxSummaryBytes, text) == FileReadStatus::Ok)
        whole.read(text, why);
    for (const auto& [row, settled] : pending_)
        if (settled)
            whole.put(row);
    return whole.text();
}

std::string SummaryTable::journalWithRows()
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    return journalRows_ ? journalPath_ : std::string();
}

std::string SummaryTable::writeStandardOutput(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && everWritten_ && now - lastWrite_ < interval_)
        return {};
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

std::string SummaryTable::writeLocked(bool force, FileLock* held)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && everWritten_ && now - lastWrite_ < interval_)
        return {};
    // Only settled rows go into the file: a row that stands in for a picture being analysed is
    // never written (nothing of it is on disk yet), the last settled row of each picture is.
    std::vector<std::string> order; // each picture once, in the order its rows were first put
    std::unordered_map<std::string, const SummaryRow*> latest;
    bool anySettled = false;
    for (const auto& [row, settled] : pending_) {
        std::string identity = PictureIdentity(row.file);
        const auto [at, added] = latest.emplace(identity, nullptr);
        if (added)
            order.push_back(std::move(identity));
        if (settled)
            at->second = &row;
        anySettled = anySettled || settled;
    }
    if (!anySettled) {
        // Nothing settled, nothing to write (a run whose pictures all kept their earlier results).
        if (force)
            pending_.clear();
        return {};
    }
    std::optional<FileLock> own;
    if (!held) {
        own.emplace(LockPathOf(path_), path_, wait_);
        if (!own->error().empty())
            return own->error();
        held = &*own;
    }
    const bool changed = !(seen() == written_);
    std::vector<std::string> unknown;
    for (const std::string& identity : order)
        // Another run wrote the table since: what it holds now of this run's pictures.
        if (changed || !known_.count(identity))
            unknown.push_back(identity);
    if (!unknown.empty())
        if (std::string why = scan(unknown, changed, true); !why.empty())
            return why;
    // The rows of new pictures keep the order in which their pictures were handed out, whichever
    // finished first: one whose picture is still being analysed holds back those after it.
    std::vector<const SummaryRow*> rows;
    bool blocked = false;
    for (const std::string& identity : order) {
        const SummaryRow* row = latest[identity];
        if (known_[identity].exists) {
            if (row)
                rows.push_back(row);
        } else if (!row) {
            blocked = blocked || !force;
        } else if (!blocked) {
            rows.push_back(row);
        }
    }
    if (rows.empty())
        return {};
    // The lines in the columns the table will have, which this run's rows may widen.
    std::unordered_map<std::string, std::string> replace;
    std::vector<std::string> added;
    std::vector<std::pair<std::string, Known>> settledNow;
    std::vector<uint64_t> addedHashes;
    for (const SummaryRow* row : rows) {
        const std::string identity = PictureIdentity(row->file);
        const std::string& line = shape_.line(shape_.put(*row));
        const Known& k = known_[identity];
        if (k.exists && k.line != line) {
            replace[identity] = line;
        } else if (!k.exists) {
            added.push_back(line);
            addedHashes.push_back(identityHash(identity));
        }
        settledNow.push_back({identity, Known{true, row->error.empty(), line}});
    }
    const Seen now_ = seen();
    const bool fresh = !now_.regular; // none yet, or a planted link to replace
    const bool sameColumns = fileColumns_ == shape_.columns();
    std::string why;
    // The index is kept matching the table when it matched it before the write: with the hashes of
    // the rows added in place, or made anew from a table written whole.
    std::optional<std::vector<uint64_t>> rewritten;
    bool appended = false;
    struct stat before {};
    const bool indexedBefore = indexed_ && ::stat(path_.c_str(), &before) == 0;
    indexed_ = false;
    if (fresh) {
        std::vector<std::string> lines;
        rewritten.emplace();
        for (const SummaryRow* row : rows) {
            lines.push_back(shape_.line(shape_.put(*row)));
            rewritten->push_back(identityHash(PictureIdentity(row->file)));
        }
        if (!writeFileAtomic(path_, shape_.headerLine() + "\r\n" + linesOf(lines), &why, false))
            return why;
        fileColumns_ = shape_.columns();
    } else if (replace.empty() && sameColumns && !added.empty()) {
        // Rows of new pictures only: added at the end in place.
        std::string bytes = linesOf(added);
        bool endsLine = now_.size == 0;
        if (now_.size > 0) {
            ReadOnlyFile file(path_);
            char last = 0;
            endsLine = file.fd >= 0 && ::pread(file.fd, &last, 1, now_.size - 1) == 1 && last == '\n';
        }
        if (!endsLine)
            bytes.insert(0, "\r\n");
        why = held->writeTail(path_, now_.device, now_.inode, static_cast<uint64_t>(now_.size), bytes);
        appended = why.empty();
        // A table this process may not write in place (a read-only one with --overwrite) is
        // replaced as a whole.
        if (!why.empty())
            why = rewrite(replace, added, rewritten.emplace());
    } else if (!replace.empty() || !sameColumns) {
        why = rewrite(replace, added, rewritten.emplace());
    }
    if (!why.empty())
        return why;
    written_ = seen();
    struct stat after {};
    if (::stat(path_.c_str(), &after) == 0) {
        const std::string index = indexPathOf(path_);
        if (rewritten) {
            // Rows added at the end of a table copied; a new table's are all there already.
            if (!fresh)
                rewritten->insert(rewritten->end(), addedHashes.begin(), addedHashes.end());
            indexed_ = writeIndex(index, after, *rewritten);
            indexCount_ = rewritten->size();
        } else if (appended && indexedBefore) {
            indexed_ = addToIndex(index, before, after, indexCount_, addedHashes);
            indexCount_ += addedHashes.size();
        } else {
            // Nothing written (every row as it stood): the index matches as before.
            indexed_ = indexedBefore && !appended && before.st_ino == after.st_ino && before.st_size == after.st_size &&
                       before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
        }
    }
    std::unordered_set<std::string> written;
    for (auto& [identity, k] : settledNow) {
        written.insert(identity);
        known_[identity] = std::move(k);
    }
    // What is held back stays, and stays in the journal; rows that only stood in go at the end.
    std::vector<std::pair<SummaryRow, bool>> kept;
    for (auto& entry : pending_)
        if (!written.count(PictureIdentity(entry.first.file)) && (entry.second || !force))
            kept.push_back(std::move(entry));
    pending_ = std::move(kept);
    if (journal_ >= 0 && ::ftruncate(journal_, journalHeader_) == 0) {
        journalRows_ = false;
        for (const auto& [row, settled] : pending_)
            if (settled)
                journal(row);
    }
    everWritten_ = true;
    lastWrite_ = std::chrono::steady_clock::now();
    // A table that takes long to write is written less often, so writing it never takes more than
    // a tenth of the run.
    interval_ = std::max(std::chrono::milliseconds(1000),
                         std::chrono::duration_cast<std::chrono::milliseconds>(10 * (lastWrite_ - now)));
    return {};
}

std::string SummaryTable::rewrite(const std::unordered_map<std::string, std::string>& replace,
                                  const std::vector<std::string>& added, std::vector<uint64_t>& hashes)
{
    hashes.clear();
    ReadOnlyFile source(path_);
    if (source.fd < 0)
        return "cannot read the summary table " + path_ + ": " + std::strerror(errno);
    std::string temporary = path_ + ".tmpXXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return "cannot create a file beside " + path_ + ": " + std::strerror(errno);
    const TemporaryGuard guard(temporary);
    struct Closed {
        int fd;
        std::string path;
        bool keep = false;
        ~Closed()
        {
            if (fd >= 0)
                ::close(fd);
            if (!keep)
                ::unlink(path.c_str());
        }
    } target{fd, temporary};
    const bool same = fileColumns_ == shape_.columns();
    std::string out;
    out.reserve(size_t{1} << 20);
    if (byteOrderMark_)
        out += "\xEF\xBB\xBF";
    out += shape_.headerLine() + "\r\n";
    TableReader reader(source.fd, size_t{1} << 20, true);
    TableReader::Result result = reader.next(); // the header
    const auto fileAt = static_cast<size_t>(std::find(fileColumns_.begin(), fileColumns_.end(), "file") - fileColumns_.begin());
    std::unordered_set<std::string> done;
    auto flush = [&](bool all) {
        if (out.size() < (size_t{1} << 20) && !all)
            return true;
        const bool ok = writeAllTo(fd, out);
        out.clear();
        return ok;
    };
    bool ok = true;
    while (ok && result == TableReader::Record && (result = reader.next()) == TableReader::Record) {
        if (reader.raw().empty())
            continue;
        std::string_view line = reader.raw();
        {
            const std::string_view cell = fileAt == 0 ? reader.first() : std::string_view(reader.split()[fileAt]);
            const std::string identity = identityOfCell(cell);
            hashes.push_back(identityHash(identity));
            const auto at = replace.find(identity);
            if (at != replace.end() && done.insert(identity).second) {
                out += at->second;
                out += "\r\n";
                ok = flush(false);
                continue;
            }
        }
        if (same)
            out += line;
        else
            out += shape_.lineFrom(reader.split(), fileColumns_);
        out += "\r\n";
        ok = flush(false);
    }
    if (ok && result != TableReader::End)
        return "cannot read the summary table " + path_ + " to write it again; it is left as it is";
    for (const std::string& line : added) {
        out += line;
        out += "\r\n";
    }
    // A row whose place another run took away since it was read goes at the end.
    for (const auto& [identity, line] : replace)
        if (!done.count(identity)) {
            out += line;
            out += "\r\n";
            hashes.push_back(identityHash(identity));
        }
    if (!ok || !flush(true))
        return "cannot write " + path_ + ": " + std::strerror(errno);
    ::fchmod(fd, ReplacementPermissions(path_));
    if (::close(fd) != 0) {
        target.fd = -1;
        return "cannot write " + path_ + ": " + std::strerror(errno);
    }
    target.fd = -1;
    if (std::rename(temporary.c_str(), path_.c_str()) != 0)
        return "cannot replace " + path_ + ": " + std::strerror(errno);
    target.keep = true;
    fileColumns_ = shape_.columns();
    return {};
}

std::string SummaryTable::merge(const std::vector<std::string>& texts, const std::vector<std::string>& names)
{
    const std::lock_guard<std::mutex> inTurn(mutex_);
    std::optional<FileLock> lock;
    if (place_ != SummaryPlace::StandardOutput) {
        lock.emplace(LockPathOf(path_), path_, wait_);
        if (!lock->error().empty())
            return lock->error();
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

namespace {

// The names of the list of output names that matter to a run: those of its pictures, and those a
// new name of one of them could clash with (its stem, its file name, the stem with "-N").
struct NamesWanted {
    std::deque<std::string> kept; // what the views below look at
    std::unordered_map<std::string_view, size_t> identities; // picture identity -> its place among the files
    std::unordered_set<std::string_view> exact;              // stems and file names
    std::unordered_set<std::string_view> bases;              // what "-N" follows
    Lengths identityLengths, exactLengths, baseLengths;
    Lengths numberedLengths; // of "BASE-N", N of one to nine digits

    std::string_view keep(std::string text) { return kept.emplace_back(std::move(text)); }

    bool clashes(std::string_view name) const
    {
        if (exactLengths.maybe(name.size()) && exact.count(name))
            return true;
        // "BASE-N": looked for only where a base of the length N's digits leave is wanted.
        if (!numberedLengths.maybe(name.size()))
            return false;
        const auto* found = static_cast<const char*>(::memrchr(name.data(), '-', name.size()));
        const size_t dash = found ? static_cast<size_t>(found - name.data()) : std::string_view::npos;
        return dash != std::string_view::npos && dash + 1 < name.size() && baseLengths.maybe(dash) &&
               name.find_first_not_of("0123456789", dash + 1) == std::string_view::npos && bases.count(name.substr(0, dash));
    }
};

// Reads the list of names in one pass: the names of the pictures wanted (names[k] for files[k])
// and the names they could clash with (held). False when it is no such list.
bool readNames(int fd, const NamesWanted& wanted, std::vector<std::string>& names,
               std::unordered_set<std::string>& held, bool& endsLine)
{
    TableReader reader(fd, size_t{1} << 20, true); // read under the folder's lock
    if (reader.next() != TableReader::Record || reader.split() != std::vector<std::string>{"name", "file"})
        return false;
    TableReader::Result result;
    endsLine = true;
    while ((result = reader.next()) == TableReader::Record) {
        if (reader.raw().empty())
            continue;
        if (reader.cells() != 2)
            return false;
        endsLine = reader.endsLine();
        // Most lines are two plain cells: read where they stand.
        std::string_view nameCell = reader.first(), cell;
        if (reader.plain()) {
            cell = reader.raw().substr(nameCell.size() + 1);
        } else {
            const std::vector<std::string>& cells = reader.split();
            nameCell = cells[0];
            cell = cells[1];
        }
        const std::string_view name = !nameCell.empty() && nameCell.front() == '\'' ? nameCell.substr(1) : nameCell;
        if (wanted.clashes(name))
            held.emplace(name);
        auto at = wanted.identityLengths.maybe(cell.size()) ? wanted.identities.find(cell) : wanted.identities.end();
        if (at == wanted.identities.end() && !plainCell(reader, cell))
            at = wanted.identities.find(identityOfCell(cell));
        // A picture named again (its recorded name too long for its files) has its later line.
        if (at != wanted.identities.end())
            names[at->second] = std::string(name);
    }
    return result == TableReader::End;
}

} // namespace

std::string ClaimOutputNames(const std::string& outDir, const std::vector<std::string>& files,
                             std::vector<std::string>& claimed, const LockWait& wait, bool sweep)
{
    claimed.clear();
    const std::string summary = outDir + "/summary.csv";
    FileLock lock(LockPathOf(summary), summary, wait);
    if (!lock.error().empty())
        return lock.error();
    const std::string registry = outDir + "/.names.csv";
    NamesWanted wanted;
    std::vector<std::string> identities;
    identities.reserve(files.size());
    for (const std::string& file : files) {
        identities.push_back(CanonicalPicturePath(file));
        wanted.identities.emplace(wanted.keep(identities.back()), wanted.identities.size());
        wanted.identityLengths.add(identities.back().size());
        const std::string plainStem = PictureStem(file);
        const std::string guard = FileNameCell(plainStem) == plainStem ? "" : "_";
        const size_t slash = file.find_last_of('/');
        const std::string fileName = guard + (slash == std::string::npos ? file : file.substr(slash + 1));
        const std::string base = plainStem.empty() ? fileName : guard + plainStem;
        wanted.exact.insert(wanted.keep(guard + plainStem));
        wanted.exact.insert(wanted.keep(fileName));
        wanted.bases.insert(wanted.keep(base));
        wanted.exactLengths.add(guard.size() + plainStem.size());
        wanted.exactLengths.add(fileName.size());
        wanted.baseLengths.add(base.size());
        for (size_t digits = 1; digits <= 9; ++digits)
            wanted.numberedLengths.add(base.size() + 1 + digits);
    }
    // The same picture given twice is one picture.
    std::vector<std::string> byPlace(wanted.identities.size());
    std::unordered_set<std::string> held;
    bool endsLine = true, listed = false;
    struct stat info {};
    const bool regular = ::lstat(registry.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (regular) {
        ReadOnlyFile file(registry);
        if (file.fd < 0)
            return "cannot read the output names " + registry + "; nothing is written to " + outDir;
        listed = readNames(file.fd, wanted, byPlace, held, endsLine);
    }
    // A folder written before names were kept (or whose list is damaged): the names its table
    // records are those of its pictures' files, and the list is written anew with them.
    std::vector<OutputName> all;
    if (!listed) {
        std::vector<SummaryRow> rows;
        std::string table;
        if (ReadRegularFile(summary, kMaxSummaryBytes, table) == FileReadStatus::Ok)
            ParseSummaryCsv(table, rows);
        std::unordered_set<std::string> known, seenNames;
        for (const SummaryRow& r : rows) {
            const std::string identity = PictureIdentity(r.file);
            if (r.name.empty() || seenNames.count(r.name) || known.count(identity))
                continue;
            all.push_back({r.name, r.file});
            known.insert(identity);
            seenNames.insert(r.name);
            if (wanted.clashes(r.name))
                held.insert(r.name);
            if (const auto at = wanted.identities.find(std::string_view(identity)); at != wanted.identities.end() && byPlace[at->second].empty())
                byPlace[at->second] = r.name;
        }
        // Every name is held, clash or not, as the new list will hold them all.
        for (const OutputName& n : all)
            held.insert(n.name);
    }
    // Files of the folder that no record explains: looked up by name, or listed once when many
    // names are new or a killed run's temporary files are to be removed on the way.
    size_t newNames = 0;
    for (size_t k = 0; k < files.size(); ++k)
        newNames += byPlace[wanted.identities.at(identities[k])].empty() ? 1 : 0;
    std::optional<std::unordered_set<std::string>> present;
    if (sweep || newNames > 64)
        present = folderFiles(outDir);
    auto taken = [&](const std::string& candidate) {
        for (const char* suffix : kOutputSuffixes) {
            const std::string name = candidate + suffix;
            // A link planted there is no file of a picture: it is replaced.
            if (present ? present->count(name) > 0
                        : ::lstat((outDir + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
                return true;
        }
        return false;
    };
    std::unordered_map<std::string, int> nextSuffix;
    std::vector<OutputName> added;
    for (size_t k = 0; k < files.size(); ++k) {
        std::string& name = byPlace[wanted.identities.at(identities[k])];
        // A name longer than output names are made now: a run before them took it, and could
        // write no file under it where it was too long. Kept where it has files; else the
        // picture is named anew.
        if (name.size() > kMaxOutputNameBytes && !taken(name))
            name.clear();
        if (name.empty()) {
            int& from = nextSuffix[PictureStem(files[k])];
            name = FreeOutputName(
                files[k],
                [&](const std::string& candidate) {
                    // index.html is the folder's study page (--report), never a picture's report.
                    return held.count(candidate) > 0 || StudyPageName(candidate) || taken(candidate);
                },
                &from);
            held.insert(name);
            added.push_back({name, identities[k]});
        }
        claimed.push_back(name);
    }
    if (added.empty() && listed)
        return {};
    std::string why;
    if (listed) {
        // New names go at the end of the list.
        std::string lines = OutputNamesCsv(added);
        lines.erase(0, lines.find("\r\n") + 2);
        if (!endsLine)
            lines.insert(0, "\r\n");
        struct stat now {};
        if (::lstat(registry.c_str(), &now) == 0 &&
            lock.writeTail(registry, now.st_dev, now.st_ino, static_cast<uint64_t>(now.st_size), lines).empty())
            return {};
        // This process may not write it in place: it is written anew.
        std::string text;
        if (ReadRegularFile(registry, kMaxSummaryBytes, text) != FileReadStatus::Ok ||
            !writeFileAtomic(registry, text + lines, &why, false))
            return why.empty() ? "cannot read the output names " + registry : why;
        return {};
    }
    all.insert(all.end(), added.begin(), added.end());
    if (!writeFileAtomic(registry, OutputNamesCsv(all), &why, false))
        return why;
    return {};
}

} // namespace tintara
