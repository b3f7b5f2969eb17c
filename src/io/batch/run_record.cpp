/*
 * Records each batch run as one entry in a JSON record of runs, and keeps a per-run journal so
 * that a killed run can still be recorded. RunRecord::open chooses the record (run.json, the
 * regular file a link of that name leads to, or a run-STARTED-PID.json of its own) and starts the
 * journal with a head line. stage and add then append one line per picture and keep pictures_
 * sorted by order. close adds the whole entry under the record's FileLock: addEntry uses shapeOf
 * to find where the last entry ends and appends there, and falls back to rewriting the file whole.
 * RecoverKilledRuns reads the journals of dead processes on this host, returns their staged
 * pictures and adds any entry they never appended. The hashing helpers certify a picture only when
 * its identity is unchanged before and after it is hashed.
 */
#include "io/batch/run_record.h"
#include "core/base/numbers.h"

#include "core/base/atomic_file.h"
#include "core/base/file_name_text.h"
#include "core/base/kept_file.h"
#include "core/base/sha256.h"
#include "core/base/version.h"
#include "core/stain/stain_set.h"
#include "io/batch/summary_table.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <map>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <signal.h>

namespace tintara {

namespace {



std::string hostName()
{
    char name[256] = {};
    // The buffer starts zeroed and gethostname is given one byte less than its size, so a
    // truncated name still ends in a zero. Every byte other than a letter, digit, '-' or '_'
    // becomes '-', so "lab.local" gives "lab-local"; a failed call gives "host".
    if (::gethostname(name, sizeof name - 1) != 0)
        return "host";
    std::string host;
    for (const char* c = name; *c; ++c)
        host += std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '_' ? *c : '-';
    return host;
}

} // namespace

std::string Sha256Hex(std::string_view bytes) { return Sha256OfBytes(bytes); }

namespace {

// The SHA-256 of an opened file from its start, in pieces; stopped() is asked every few megabytes.
std::optional<std::string> sha256OfOpened(int fd, const std::function<bool()>& stopped)
{
    Sha256 hash;
    std::vector<char> piece(256 * 1024);
    uint64_t at = 0;
    for (unsigned pieces = 0;; ++pieces) {
        // pread reads at the running offset rather than the descriptor's position, so hashing
        // starts at byte 0 whatever was read before. stopped() is asked on pieces 15, 31, 47 and
        // so on, which is every 16 × 256 KiB = 4 MiB. An EINTR retry also counts as a piece, and
        // being stopped gives nullopt, as a read error does.
        if (stopped && pieces % 16 == 15 && stopped())
            return std::nullopt;
        const ssize_t n = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hash.add(std::string_view(piece.data(), static_cast<size_t>(n)));
        at += static_cast<uint64_t>(n);
    }
    return hash.finishHex();
}

// The modification time is folded into one count of nanoseconds: 10 s and 5 ns give 10000000005.
// Device, inode, size and this time together tell whether a file was replaced or written to.
FileIdentity identityOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino, info.st_size,
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace

// Opens with no size limit (UINTMAX_MAX). nullopt when the path does not open as a regular file,
// when a read fails, or when stopped() says to stop.
std::optional<std::string> FileSha256(const std::string& path, const std::function<bool()>& stopped)
{
    OpenedFile file;
    std::uintmax_t size = 0;
    if (OpenRegularFile(path, UINTMAX_MAX, file, size) != FileReadStatus::Ok)
        return std::nullopt;
    return sha256OfOpened(file.descriptor(), stopped);
}

// stat follows links, so a link to a regular file gives the identity of its target. Anything that
// is not a regular file gives nullopt.
std::optional<FileIdentity> IdentityOfFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}

std::string HashAnalysedFile(const std::string& path, const std::optional<FileIdentity>& before,
                             std::optional<std::string>& sha256, const std::function<bool()>& stopped)
{
    // sha256 is cleared first, so every return except the last one leaves the picture uncertified.
    sha256.reset();
    OpenedFile file;
    std::uintmax_t size = 0;
    if (!before || OpenRegularFile(path, UINTMAX_MAX, file, size) != FileReadStatus::Ok)
        return {}; // not read then, or not now: nothing is certified
    struct stat info {};
    const auto changed = [&] {
        return "the file changed while it was analysed (it was replaced or written to), so its results would "
               "not be the file's; they are not kept";
    };
    // The opened file must still be the one the analysis read. A different inode or device means
    // it was replaced, and a different size or time means it was written to.
    if (::fstat(file.descriptor(), &info) != 0 || !(identityOf(info) == *before))
        return changed();
    // A stop gives nullopt here. If the checks below then pass, this is stored as no hash with no
    // error text.
    std::optional<std::string> hashed = sha256OfOpened(file.descriptor(), stopped);
    // Written to while it was hashed, or replaced at its path since it was opened here.
    if (::fstat(file.descriptor(), &info) != 0 || !(identityOf(info) == *before) || !(IdentityOfFile(path) == before))
        return changed();
    sha256 = std::move(hashed);
    return {};
}

bool IsUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        size_t more = 0;
        unsigned min = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // Lead bytes 0xC0 and 0xC1 fall through to the rejecting branch, because they could
            // only start overlong two-byte forms. Continuation bytes (0x80–0xBF) and bytes from
            // 0xF5 up are rejected as leads in the same way.
            more = 1, code = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, code = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, code = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // The continuation bytes sit at i+1 … i+more, so a lead byte whose sequence would run past
        // the end is rejected.
        if (i + more >= bytes.size())
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        // min rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. Surrogate code
        // points and anything above 0x10FFFF are refused as well.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

namespace {

// The setup files a run reads, in order, with their roles.
std::vector<std::pair<std::string, std::string>> runSetupFiles(const BatchOptions& options)
{
    std::vector<std::pair<std::string, std::string>> wanted;
    // The order is method, then detect, then stain, and RunSetupSha256 depends on it. The detect
    // setup is listed only for detection runs, and only when it is a different path from the
    // method setup.
    if (!options.methodSetup.empty()) // a run that measures stains only has none
        wanted.emplace_back("method setup", options.methodSetup);
    if (options.targets == TargetSource::Detect && !options.detectSetup.empty() &&
        options.detectSetup != options.methodSetup)
        wanted.emplace_back("detect setup", options.detectSetup);
    const std::string& stains = options.stains;
    std::string lowered;
    for (const char c : stains)
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The stain setting names a file only when it is not empty, not "estimate" in any letter case,
    // and not a preset's name.
    if (!stains.empty() && lowered != "estimate" && !FindStainPreset(stains))
        wanted.emplace_back("stain setup", stains);
    return wanted;
}

} // namespace

std::vector<SetupFileRecord> RunSetupRecords(const BatchOptions& options, const std::string& methodBytes,
                                             const std::string& detectBytes, const std::string& stainBytes)
{
    std::vector<SetupFileRecord> files;
    for (const auto& [role, path] : runSetupFiles(options)) {
        // Bytes are matched to files by role; nothing is read here. The stain bytes go to any role
        // other than method or detect.
        const std::string& bytes = role == "method setup" ? methodBytes : role == "detect setup" ? detectBytes : stainBytes;
        files.push_back({role, path, bytes, Sha256Hex(bytes)});
    }
    return files;
}

std::string ReadRunSetupFiles(const BatchOptions& options, std::vector<SetupFileRecord>& files)
{
    files.clear();
    for (const auto& [role, path] : runSetupFiles(options)) {
        SetupFileRecord record{role, path, {}, {}};
        // The first file that cannot be read ends the loop with an error text. files then holds
        // the records read before it.
        if (ReadRegularFile(path, kMaxKeptFileBytes, record.contents) != FileReadStatus::Ok)
            return "cannot read the " + role + " file " + path;
        record.sha256 = Sha256Hex(record.contents);
        files.push_back(std::move(record));
    }
    return {};
}

std::string RunSetupSha256(const std::vector<SetupFileRecord>& files)
{
    if (files.empty()) // a run that measures stains only by presets
        return {};
    // A single file's hash stands for the whole setup. Several files are hashed as lines of "HASH
    // role", so the result depends on both their order and their roles.
    if (files.size() == 1)
        return files.front().sha256;
    std::string lines;
    for (const SetupFileRecord& f : files)
        lines += f.sha256 + "  " + f.role + "\n";
    return Sha256Hex(lines);
}

std::optional<double> PixelSizeUsed(const BatchOptions&, const SummaryRow& row)
{
    // The summary's pixel_size_um cell: --pixel-size, else what the picture records; none when
    // neither gives one.
    if (row.calibration.empty() || row.calibration.front().empty())
        return std::nullopt;
    // The number at the start of the first calibration cell. Nothing is given when there are no
    // calibration cells or the first one is empty.
    return leadingNumber(row.calibration.front());
}

std::string UtcTimestamp(std::chrono::system_clock::time_point when)
{
    // Whole seconds in UTC as year-month-dayThour:minute:secondZ. Any fraction of a second is
    // dropped.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

namespace {

QString q2(const std::string& text) { return QString::fromStdString(text); }

// Closes the last entry's line, the list and the object. shapeOf looks for exactly this '}' ']'
// ending after the last entry.
constexpr const char* kRecordTail = "\n    ]\n}\n";

// A record's entry as the record holds it: indented as the list's items are.
std::string indentedEntry(const QJsonObject& entry)
{
    // Qt's indented JSON is re-indented by eight spaces so the entry sits as an item of "runs".
    // Blank lines are dropped and no newline is left at the end, so the caller supplies the
    // separators.
    const QByteArray json = QJsonDocument(entry).toJson(QJsonDocument::Indented);
    std::string text;
    size_t start = 0;
    const std::string_view all(json.constData(), static_cast<size_t>(json.size()));
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        if (end > start) {
            if (!text.empty())
                text += '\n';
            text += "        ";
            text.append(all.substr(start, end - start));
        }
        start = end + 1;
    }
    return text;
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What the file at a record's path is: none, an empty one, a record of runs (with where its last
// entry ends, or its list opens when it has none), or something else.
struct RecordShape {
    // Missing: lstat failed. Empty: only whitespace was seen. Ours: the opening and ending of a
    // record were found. NotOurs: anything else, including a link. Unreadable: the file could not
    // be opened or fully read.
    enum Kind { Missing, Empty, Ours, NotOurs, Unreadable } kind = Missing;
    uint64_t at = 0;     // where an entry is added
    bool entries = false; // whether it holds any
    // The identity and size as lstat found them. writeTail checks the file against device and
    // inode, and the fallback rewrite requires the size to be unchanged.
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t size = 0;
};

// Known by its opening ({"runs": [) and its end (} ] } after the last entry, or the list's
// opening when it has none), never read whole: the record of a long study is hundreds of
// megabytes.
RecordShape shapeOf(const std::string& path)
{
    RecordShape shape;
    struct stat info {};
    // lstat does not follow links, so a link at the path is reported as NotOurs rather than read.
    if (::lstat(path.c_str(), &info) != 0)
        return shape;
    if (!S_ISREG(info.st_mode)) {
        shape.kind = RecordShape::NotOurs;
        return shape;
    }
    shape.device = info.st_dev;
    shape.inode = info.st_ino;
    shape.size = static_cast<uint64_t>(info.st_size);
    // O_NOFOLLOW and O_NONBLOCK keep the open from following a link or waiting on a fifo that
    // replaced the file after the lstat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        shape.kind = RecordShape::Unreadable;
        return shape;
    }
    const size_t piece = 4096;
    // Only the first and last 4096 bytes are read. For a file under 8 KiB the two pieces overlap,
    // and a file of 0 bytes gives two empty pieces, which counts as Empty.
    std::string head(static_cast<size_t>(std::min<uint64_t>(shape.size, piece)), '\0');
    const uint64_t tailFrom = shape.size > piece ? shape.size - piece : 0;
    std::string tail(static_cast<size_t>(shape.size - tailFrom), '\0');
    const bool read = ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
                      ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(tailFrom)) ==
                          static_cast<ssize_t>(tail.size());
    ::close(fd);
    if (!read) {
        shape.kind = RecordShape::Unreadable;
        return shape;
    }
    if (std::all_of(head.begin(), head.end(), space) && std::all_of(tail.begin(), tail.end(), space)) {
        shape.kind = RecordShape::Empty;
        return shape;
    }
    shape.kind = RecordShape::NotOurs;
    size_t i = 0;
    auto skip = [&] {
        while (i < head.size() && space(head[i]))
            ++i;
    };
    skip();
    // With any whitespace in between, the head must read {, "runs", : and [; otherwise the file
    // stays NotOurs.
    for (const char* expected : {"{", "\"runs\"", ":", "["}) {
        const std::string_view word(expected);
        if (head.compare(i, word.size(), word) != 0)
            return shape;
        i += word.size();
        skip();
    }
    const uint64_t listOpens = i - 1; // the list's "["
    size_t j = tail.size();
    auto back = [&] {
        while (j > 0 && space(tail[j - 1]))
            --j;
    };
    // Working back from the end and skipping whitespace, the last two marks must be '}' and then
    // ']'.
    for (const char expected : {'}', ']'}) {
        back();
        if (j == 0 || tail[j - 1] != expected)
            return shape;
        --j;
    }
    back();
    if (j == 0)
        return shape;
    // The tail index is turned into a file offset. For a file of 10000 bytes, tailFrom is 5904; if
    // j-1 is 4000, before is 9904 and the new text goes in at 9905.
    const uint64_t before = tailFrom + j - 1; // the last character before the list's end
    if (tail[j - 1] == '}') {
        shape.entries = true;
    } else if (tail[j - 1] != '[' || before != listOpens) {
        return shape;
    }
    shape.kind = RecordShape::Ours;
    // at is just past the last entry's '}'. Writing from there replaces the old list ending with
    // the new entry and a fresh kRecordTail.
    shape.at = before + 1;
    return shape;
}

// The file a run is recorded in when run.json is not a record of runs: run-STARTED-PID.json.
std::string ownRecordPath(const std::string& outDir, const std::string& started, const std::string& pid)
{
    std::string stamp;
    // Only digits, 'T' and 'Z' of the start stamp are kept, so separators such as '-' and ':' drop
    // out of the file name.
    for (const char c : started)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == 'T' || c == 'Z')
            stamp += c;
    return outDir + "/run-" + stamp + "-" + pid + ".json";
}

// Where OUT/run.json leads: itself, or the regular file a link of that name points to; why not,
// when it is a link to anything else.
std::string followRecordLink(const std::string& path, std::string& why)
{
    struct stat info {};
    // A path that is missing or is not a link is returned as it is; a missing record is created
    // later. realpath resolves the whole chain of links, and its target must be a regular file.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        why = path + " is a link to nothing that exists";
        return {};
    }
    const std::string target = resolved;
    std::free(resolved);
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        why = path + " is a link to " + target + ", which is not a regular file";
        return {};
    }
    return target;
}

// Removes the temporary files a writer of path killed before its rename left beside it. Every
// writer of path writes them under path's lock, so under it none is in use.
void removeStaleTemporaries(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
    DIR* folder = ::opendir(dir.c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // The match is the record's name plus ".tmp", then exactly six more characters with no dot
        // among them. The lock file starts with '.', so it never matches this prefix.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.find('.', prefix.size()) == std::string::npos)
            ::unlink((dir + "/" + name).c_str());
    }
    ::closedir(folder);
}

// Adds an entry at the end of the record at path, under its lock: in place when the record is
// there (the earlier runs' entries are neither read nor rewritten), as a new file when it is not.
// Gives RecordShape::NotOurs in kind when the file is no record of runs (it is then left as it is).
std::string addEntry(const std::string& path, const QJsonObject& entry, const LockWait& wait, bool durable,
                     RecordShape::Kind& kind)
{
    // The lock is held until the function returns, so reading the shape, appending and any
    // fallback rewrite all happen under it. Any unfinished in-place write is undone when it is
    // taken.
    FileLock lock(LockPathOf(path), path, wait);
    if (!lock.error().empty())
        return lock.error();
    removeStaleTemporaries(path);
    const RecordShape shape = shapeOf(path);
    // The kind is set before any return, so a caller that gets NotOurs can send the entry to a
    // file of its own.
    kind = shape.kind;
    const std::string text = indentedEntry(entry);
    std::string error;
    switch (shape.kind) {
    case RecordShape::NotOurs:
        return path + " is no record of runs of tintara-batch";
    case RecordShape::Unreadable:
        return "cannot read " + path;
    case RecordShape::Missing:
    case RecordShape::Empty:
        // A missing or whitespace-only record is replaced whole with a new record whose only item
        // is this entry.
        if (!writeFileAtomic(path, std::string("{\n    \"runs\": [\n") + text + kRecordTail, &error, durable))
            return "cannot write " + path + ": " + error;
        return {};
    case RecordShape::Ours:
        break;
    }
    // After earlier entries the previous '}' gets ",\n" and then the new entry. In a list that has
    // none, the entry follows the '[' on a new line.
    const std::string bytes = (shape.entries ? ",\n" : "\n") + text + kRecordTail;
    error = lock.writeTail(path, shape.device, shape.inode, shape.at, bytes, durable);
    if (error.empty())
        return {};
    // One this process may not write in place is written anew.
    std::string whole;
    // The fallback rewrites the file only if it can be read whole and its size is still the one
    // shapeOf saw. Otherwise writeTail's error is returned and the file is left alone.
    if (ReadRegularFile(path, UINTMAX_MAX, whole) != FileReadStatus::Ok || whole.size() != shape.size)
        return error;
    whole.resize(static_cast<size_t>(shape.at));
    whole += bytes;
    if (!writeFileAtomic(path, whole, &error, durable))
        return "cannot write " + path + ": " + error;
    return {};
}

// A journal's row of the summary, made a row again.
bool rowOfCells(const QJsonArray& cells, SummaryRow& row)
{
    std::string text;
    // Builds a two-line CSV: the summary's header, then the journal's cells, each quoted by
    // CsvField, with CRLF line ends. The summary parser therefore fills the row as it would from
    // the table, and it must give exactly one row.
    for (const std::string& column : SummaryColumns())
        text += (text.empty() ? "" : ",") + column;
    text += "\r\n";
    for (qsizetype k = 0; k < cells.size(); ++k)
        text += (k ? "," : "") + CsvField(cells[k].toString().toStdString());
    text += "\r\n";
    std::vector<SummaryRow> rows;
    if (!ParseSummaryCsv(text, rows) || rows.size() != 1)
        return false;
    row = rows.front();
    return true;
}

} // namespace

RunRecord::RunRecord(std::string outDir, std::vector<std::string> commandLine, std::vector<SetupFileRecord> setups,
                     std::string setupSha256, std::chrono::system_clock::time_point started)
    : outDir_(std::move(outDir)), path_(outDir_ + "/run.json"), commandLine_(std::move(commandLine)),
      setups_(std::move(setups)), setupSha256_(std::move(setupSha256)), started_(UtcTimestamp(started))
{
    // Runs of one process (a test, a program that runs batches) are told apart by their number.
    static std::atomic<unsigned> runs{0};
    // A counter shared by every RunRecord in the process, so two runs started in the same second
    // by one process get different ids, such as "-1" and "-2".
    const unsigned number = ++runs;
    id_ = started_ + " " + hostName() + " " + std::to_string(::getpid()) + "-" + std::to_string(number);
    // The journal name ends in PID-NUMBER after this host's lock name. RecoverKilledRuns reads the
    // pid back from this name and checks whether that process is still alive.
    journalPath_ = outDir_ + "/.run.json.journal." + LockHostName() + "." + std::to_string(::getpid()) + "-" +
                   std::to_string(number);
}

RunRecord::~RunRecord()
{
    if (journal_ >= 0)
        ::close(journal_);
}

std::string RunRecord::open(std::string& note)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string why;
    // A link to nothing, or to something other than a regular file, sends the run to its own
    // record and says why in note.
    const std::string followed = followRecordLink(outDir_ + "/run.json", why);
    const std::string own = ownRecordPath(outDir_, started_, std::to_string(::getpid()));
    if (followed.empty()) {
        note = why + "; this run is recorded in " + own;
        path_ = own;
    } else {
        path_ = followed;
        const RecordShape shape = shapeOf(path_);
        if (shape.kind == RecordShape::NotOurs || shape.kind == RecordShape::Unreadable) {
            // Someone else's file of that name is kept as it is.
            note = path_ + " is no record of runs of tintara-batch and is left as it is; this run is recorded in " + own;
            path_ = own;
        } else if (shape.kind != RecordShape::Missing && IsReadOnlyFile(path_)) {
            note = path_ + " is read-only, which keeps it as it is; this run is recorded in " + own;
            path_ = own;
        }
    }
    // O_TRUNC starts the journal empty and O_APPEND puts each line at its end. Failing to make it
    // is the only error open returns before the head line.
    journal_ = ::open(journalPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (journal_ < 0)
        return "cannot make the journal " + journalPath_ + ": " + std::strerror(errno);
    QJsonObject head;
    head["journal"] = "tintara-batch run";
    head["record"] = q2(path_);
    head["table"] = q2(table_);
    QJsonObject entry = entryLocked();
    // The head's entry leaves out the pictures and the end of the run. Recovery rebuilds the
    // pictures from the picture lines and sets the end to null.
    entry.remove("pictures");
    entry.remove("finished");
    entry.remove("exit_status");
    head["entry"] = entry;
    return journalLocked(head);
}

std::string RunRecord::journalLocked(const QJsonObject& line)
{
    // Once the journal is closed, or if it was never opened, lines are dropped with no error.
    if (journal_ < 0)
        return {};
    QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    text += '\n';
    // One write each, so a line is in the journal whole or (killed while writing it) cut short at
    // its end, where the journal's reader drops it.
    if (::write(journal_, text.constData(), static_cast<size_t>(text.size())) != static_cast<ssize_t>(text.size()))
        return "cannot write the journal " + journalPath_ + ": " + std::strerror(errno);
    return {};
}

QJsonObject RunRecord::pictureLine(const Picture& p) const
{
    QJsonObject picture;
    picture["order"] = static_cast<qint64>(p.order);
    // A name of other bytes than UTF-8 (Latin-1) in its UTF-8 spelling, as the run's messages give it.
    picture["file"] = q2(FileNameText(p.file));
    picture["name"] = q2(FileNameText(p.name));
    // Null rather than an empty text when the picture was not hashed; the pixel size is likewise
    // null when there is none.
    picture["sha256"] = p.hashed ? QJsonValue(q2(p.sha256)) : QJsonValue();
    picture["pixel_size_um"] = p.pixelSize ? QJsonValue(*p.pixelSize) : QJsonValue();
    picture["error"] = q2(p.error);
    return picture;
}

void RunRecord::placeLocked(Picture p)
{
    // A later line for the same order replaces the earlier one. Otherwise the picture goes after
    // every picture with a lower order, so pictures_ stays sorted by order.
    const auto same = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& q) { return q.order == p.order; });
    if (same != pictures_.end()) {
        *same = std::move(p);
        return;
    }
    const auto at = std::upper_bound(pictures_.begin(), pictures_.end(), p.order,
                                     [](size_t o, const Picture& q) { return o < q.order; });
    pictures_.insert(at, std::move(p));
}

std::string RunRecord::stage(size_t order, const SummaryRow& row, const std::optional<std::string>& sha256,
                             const BatchOptions& options, const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // After close nothing more is recorded, and no error is given.
    if (closed_)
        return {};
    Picture p{order, row.file, row.name, row.error, sha256.value_or(""), sha256.has_value(), PixelSizeUsed(options, row)};
    QJsonObject line = pictureLine(p);
    QJsonArray staged;
    // Each staged pair is (temporary file, final place). RecoverKilledRuns reads element 0 as the
    // temporary file and element 1 as the place.
    for (const auto& [temporary, place] : files)
        staged.append(QJsonArray{q2(temporary), q2(place)});
    line["staged"] = staged;
    QJsonArray cells;
    for (const std::string& cell : SummaryCells(row))
        cells.append(q2(cell));
    line["row"] = cells;
    placeLocked(std::move(p));
    return journalLocked(line);
}

std::string RunRecord::add(size_t order, const SummaryRow& row, const std::optional<std::string>& sha256,
                           const BatchOptions& options)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (closed_)
        return {};
    // The line has no "staged" key. Once it follows a staged line for the same order, recovery
    // keeps only this last line and no longer reports that picture as unfinished.
    Picture p{order, row.file, row.name, row.error, sha256.value_or(""), sha256.has_value(), PixelSizeUsed(options, row)};
    const QJsonObject line = pictureLine(p);
    placeLocked(std::move(p));
    return journalLocked(line);
}

std::string RunRecord::close(int exitStatus, bool atOnce)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (closed_)
        return {};
    // closed_ is set before the entry is written, so a second close returns at once even if this
    // one failed.
    closed_ = true;
    exitStatus_ = exitStatus;
    finished_ = UtcTimestamp(std::chrono::system_clock::now());
    RecordShape::Kind kind = RecordShape::Missing;
    // The entry is written durably under the record's lock, with the exit status and end time just
    // set.
    std::string why = addEntry(path_, entryLocked(), wait_, true, kind);
    std::string said;
    if (!why.empty() && kind == RecordShape::NotOurs) {
        // Made someone else's file since the run began: the entry goes to a file of its own.
        const std::string own = ownRecordPath(outDir_, started_, std::to_string(::getpid()));
        said = path_ + " is no longer a record of runs and is left as it is; this run is recorded in " + own;
        path_ = own;
        why = addEntry(path_, entryLocked(), wait_, true, kind);
    }
    // On failure the journal is left open without an "appended" line. Once this process has ended,
    // RecoverKilledRuns takes it up and adds the entry.
    if (!why.empty())
        return why + "; the journal " + journalPath_ + " keeps the run's entry for the next run into the folder";
    // Marked as appended before the journal is closed. With atOnce the file stays on disk, and
    // this mark keeps recovery from adding the entry a second time.
    journalLocked(QJsonObject{{"appended", true}});
    if (journal_ >= 0)
        ::close(journal_);
    journal_ = -1;
    if (!atOnce)
        ::unlink(journalPath_.c_str());
    return said;
}

std::string RunRecord::entryJson() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return QJsonDocument(entryLocked()).toJson(QJsonDocument::Indented).toStdString();
}

// Callers hold mutex_. finished and exit_status stay null until close sets them.
QJsonObject RunRecord::entryLocked() const
{
    QJsonObject entry;
    entry["id"] = q2(id_);
    entry["program"] = "tintara-batch";
    entry["version"] = q2(VersionNumber());
    QJsonArray arguments;
    for (const std::string& a : commandLine_)
        arguments.append(q2(FileNameText(a)));
    entry["command_line"] = arguments;
    entry["working_folder"] = QDir::currentPath();
    entry["output_folder"] = q2(FileNameText(outDir_));
    entry["started"] = q2(started_);
    entry["finished"] = finished_.empty() ? QJsonValue() : QJsonValue(q2(finished_));
    entry["exit_status"] = exitStatus_ ? QJsonValue(*exitStatus_) : QJsonValue();
    entry["setup_sha256"] = q2(setupSha256_);
    QJsonArray setups;
    for (const SetupFileRecord& s : setups_) {
        QJsonObject file;
        file["role"] = q2(s.role);
        file["path"] = q2(s.path);
        file["sha256"] = q2(s.sha256);
        // Setup contents that are valid UTF-8 are stored as text under "contents"; other bytes go
        // to "contents_base64" instead.
        if (IsUtf8(s.contents))
            file["contents"] = QString::fromUtf8(s.contents.data(), static_cast<qsizetype>(s.contents.size()));
        else
            file["contents_base64"] = QString::fromLatin1(QByteArray::fromStdString(s.contents).toBase64());
        setups.append(file);
    }
    entry["setup_files"] = setups;
    QJsonArray pictures;
    for (const Picture& p : pictures_) {
        QJsonObject picture = pictureLine(p);
        // The record lists pictures in order without their order numbers; only the journal needs
        // those.
        picture.remove("order");
        pictures.append(picture);
    }
    entry["pictures"] = pictures;
    return entry;
}

std::vector<std::string> RecoverKilledRuns(const std::string& outDir, const LockWait& wait,
                                           std::vector<KilledRunPicture>& unfinished, std::vector<std::string>& notes)
{
    // Only this host's journals are considered, because a pid can be checked only on the machine
    // that gave it.
    const std::string prefix = ".run.json.journal." + LockHostName() + ".";
    std::vector<std::string> journals;
    DIR* folder = ::opendir(outDir.c_str());
    if (!folder)
        return journals;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const std::string pid = rest.substr(0, rest.find('-'));
        // At most nine digits, so std::stol cannot overflow. A name whose pid part is empty or not
        // all digits is skipped.
        if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // kill with signal 0 only checks for the process. Success or EPERM means it exists, so
        // only ESRCH marks the run as dead.
        if (::kill(static_cast<pid_t>(std::stol(pid)), 0) == 0 || errno != ESRCH)
            continue; // that run is still going
        journals.push_back(outDir + "/" + name);
    }
    ::closedir(folder);
    // Sorting makes the journals be taken up in name order, and entries from several dead runs are
    // added in that order.
    std::sort(journals.begin(), journals.end());
    for (const std::string& journal : journals) {
        std::string text;
        if (ReadRegularFile(journal, kMaxSummaryBytes, text) != FileReadStatus::Ok)
            continue;
        // A line the run was writing when it was killed is cut short: it is left out.
        text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
        QJsonObject head;
        std::map<qint64, QJsonObject> pictures; // the last line of each
        bool appended = false;
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            // A line that is not a JSON object parses to an empty object. It matches none of the
            // keys below and is ignored.
            const QJsonDocument line = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(start, end - start)));
            start = end + 1;
            const QJsonObject object = line.object();
            if (object.contains("journal"))
                head = object;
            else if (object.contains("appended"))
                appended = true;
            else if (object.contains("order"))
                pictures[object["order"].toInteger()] = object;
        }
        if (head.isEmpty() || !head["entry"].isObject())
            continue; // killed before its first line: nothing to record
        // The table named in the head is given to each unfinished picture of that run.
        const std::string table = head["table"].toString().toStdString();
        for (const auto& [order, picture] : pictures) {
            // Only pictures whose last line came from stage are unfinished, carrying files still
            // to be placed and their summary row. A row that will not parse drops the picture.
            if (!picture.contains("staged"))
                continue;
            KilledRunPicture p;
            p.table = table;
            for (const QJsonValue& pair : picture["staged"].toArray())
                p.files.emplace_back(pair.toArray()[0].toString().toStdString(), pair.toArray()[1].toString().toStdString());
            if (rowOfCells(picture["row"].toArray(), p.row))
                unfinished.push_back(std::move(p));
        }
        // Unfinished pictures are returned even when the run's entry was already appended. Only
        // the entry itself depends on the "appended" mark.
        if (!appended) {
            QJsonObject entry = head["entry"].toObject();
            // Its end is not known: it was killed.
            entry["finished"] = QJsonValue();
            entry["exit_status"] = QJsonValue();
            QJsonArray list;
            for (const auto& [order, picture] : pictures) {
                QJsonObject p = picture;
                for (const char* key : {"order", "staged", "row"})
                    p.remove(key);
                list.append(p);
            }
            entry["pictures"] = list;
            std::string record = head["record"].toString().toStdString();
            RecordShape::Kind kind = RecordShape::Missing;
            std::string why = addEntry(record, entry, wait, true, kind);
            if (!why.empty() && kind == RecordShape::NotOurs) {
                // The pid is read back from the journal name: for ".run.json.journal.HOST.4321-2"
                // the part after the last '.' is "4321-2", which gives "4321".
                const std::string rest = journal.substr(journal.rfind('.') + 1);
                record = ownRecordPath(outDir, entry["started"].toString().toStdString(), rest.substr(0, rest.find('-')));
                why = addEntry(record, entry, wait, true, kind);
            }
            if (!why.empty()) {
                notes.push_back("cannot add the record of a run that was killed, from " + journal + ": " + why);
                continue;
            }
            notes.push_back("the run " + entry["id"].toString().toStdString() + ", which was killed, is recorded in " +
                            record + " with the " + std::to_string(list.size()) +
                            (list.size() == 1 ? " picture" : " pictures") + " it finished");
            // Recorded: a run that finds the journal again does not record it twice.
            const int fd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                const std::string line = "{\"appended\":true}\n";
                // If this mark cannot be written, a later recovery adds the same entry again.
                [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
                ::close(fd);
            }
        }
    }
    // Every dead run's journal found is returned, including those that could not be read or had no
    // head.
    return journals;
}

} // namespace tintara
