#include "io/batch/run_record.h"
#include "core/base/numbers.h"

#include "core/base/atomic_file.h"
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
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tintara {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "host";
    std::string host;
    for (const char* c = name; *c; ++c)
        host += std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '_' ? *c : '-';
    return host;
}

// An advisory lock on a hidden file beside the record, held while it is read and replaced.
class RecordLock {
public:
    explicit RecordLock(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0)
            fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = "cannot open the lock file " + path + ": " + std::strerror(errno);
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) {
                error_ = "cannot lock " + path + ": " + std::strerror(errno);
                return;
            }
    }
    ~RecordLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

// The runs a record holds; false when the text is no record of runs (an empty file is one
// without runs).
bool readRuns(const std::string& text, QJsonArray& runs)
{
    runs = {};
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue list = document.object().value("runs");
    if (!list.isArray())
        return false;
    runs = list.toArray();
    return true;
}

} // namespace

std::string Sha256Hex(std::string_view bytes) { return Sha256OfBytes(bytes); }

std::optional<std::string> FileSha256(const std::string& path)
{
    if (!QFileInfo(q(path)).isFile())
        return std::nullopt;
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Sha256 hash;
    std::vector<char> piece(64 * 1024);
    for (;;) {
        const qint64 n = file.read(piece.data(), static_cast<qint64>(piece.size()));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hash.add(std::string_view(piece.data(), static_cast<size_t>(n)));
    }
    return hash.finishHex();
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
            more = 1, code = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, code = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, code = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + more >= bytes.size())
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

std::string ReadRunSetupFiles(const BatchOptions& options, std::vector<SetupFileRecord>& files)
{
    files.clear();
    std::vector<std::pair<std::string, std::string>> wanted = {{"method setup", options.methodSetup}};
    if (options.targets == TargetSource::Detect && !options.detectSetup.empty() &&
        options.detectSetup != options.methodSetup)
        wanted.emplace_back("detect setup", options.detectSetup);
    const std::string& stains = options.stains;
    std::string lowered;
    for (const char c : stains)
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!stains.empty() && lowered != "estimate" && !FindStainPreset(stains))
        wanted.emplace_back("stain setup", stains);
    for (const auto& [role, path] : wanted) {
        SetupFileRecord record{role, path, {}, {}};
        if (ReadRegularFile(path, kMaxKeptFileBytes, record.contents) != FileReadStatus::Ok)
            return "cannot read the " + role + " file " + path;
        record.sha256 = Sha256Hex(record.contents);
        files.push_back(std::move(record));
    }
    return {};
}

std::string RunSetupSha256(const std::vector<SetupFileRecord>& files)
{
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
    return leadingNumber(row.calibration.front());
}

std::string UtcTimestamp(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

RunRecord::RunRecord(std::string outDir, std::vector<std::string> commandLine, std::vector<SetupFileRecord> setups,
                     std::string setupSha256, std::chrono::system_clock::time_point started)
    : outDir_(std::move(outDir)), path_(outDir_ + "/run.json"), commandLine_(std::move(commandLine)),
      setups_(std::move(setups)), setupSha256_(std::move(setupSha256)), started_(UtcTimestamp(started))
{
    // Runs of one process (a test, a program that runs batches) are told apart by their number.
    static std::atomic<unsigned> runs{0};
    id_ = started_ + " " + hostName() + " " + std::to_string(::getpid()) + "-" + std::to_string(++runs);
}

std::string RunRecord::open(std::string& note)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    {
        const RecordLock held(outDir_ + "/.run.json.lock");
        std::string text;
        const FileReadStatus status = ReadRegularFile(path_, kMaxSummaryBytes, text);
        QJsonArray runs;
        if ((status != FileReadStatus::Ok && status != FileReadStatus::Missing) ||
            (status == FileReadStatus::Ok && !readRuns(text, runs))) {
            // Someone else's file of that name is kept as it is.
            std::string stamp;
            for (const char c : started_)
                if (std::isdigit(static_cast<unsigned char>(c)) || c == 'T' || c == 'Z')
                    stamp += c;
            const std::string own = outDir_ + "/run-" + stamp + "-" + std::to_string(::getpid()) + ".json";
            note = path_ + " is no record of runs of tintara-batch and is left as it is; this run is recorded in " +
                   own;
            path_ = own;
        }
    }
    return writeLocked();
}

std::string RunRecord::add(size_t order, const SummaryRow& row, const std::optional<std::string>& sha256,
                           const BatchOptions& options, bool force)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    Picture p{order, row.file, row.name, row.error, sha256.value_or(""), sha256.has_value(), PixelSizeUsed(options, row)};
    const auto at = std::upper_bound(pictures_.begin(), pictures_.end(), order,
                                     [](size_t o, const Picture& q) { return o < q.order; });
    pictures_.insert(at, std::move(p));
    dirty_ = true;
    if (!force && written_ && clock_() - lastWrite_ < interval_)
        return {};
    return writeLocked();
}

size_t RunRecord::writes() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

void RunRecord::useClock(Clock clock)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

std::string RunRecord::close(int exitStatus)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    exitStatus_ = exitStatus;
    finished_ = UtcTimestamp(std::chrono::system_clock::now());
    return writeLocked();
}

std::string RunRecord::entryJson() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return QJsonDocument(entryLocked()).toJson(QJsonDocument::Indented).toStdString();
}

QJsonObject RunRecord::entryLocked() const
{
    QJsonObject entry;
    entry["id"] = q(id_);
    entry["program"] = "tintara-batch";
    entry["version"] = q(VersionNumber());
    QJsonArray arguments;
    for (const std::string& a : commandLine_)
        arguments.append(q(a));
    entry["command_line"] = arguments;
    entry["working_folder"] = QDir::currentPath();
    entry["output_folder"] = q(outDir_);
    entry["started"] = q(started_);
    entry["finished"] = finished_.empty() ? QJsonValue() : QJsonValue(q(finished_));
    entry["exit_status"] = exitStatus_ ? QJsonValue(*exitStatus_) : QJsonValue();
    entry["setup_sha256"] = q(setupSha256_);
    QJsonArray setups;
    for (const SetupFileRecord& s : setups_) {
        QJsonObject file;
        file["role"] = q(s.role);
        file["path"] = q(s.path);
        file["sha256"] = q(s.sha256);
        if (IsUtf8(s.contents))
            file["contents"] = QString::fromUtf8(s.contents.data(), static_cast<qsizetype>(s.contents.size()));
        else
            file["contents_base64"] = QString::fromLatin1(QByteArray::fromStdString(s.contents).toBase64());
        setups.append(file);
    }
    entry["setup_files"] = setups;
    QJsonArray pictures;
    for (const Picture& p : pictures_) {
        QJsonObject picture;
        picture["file"] = q(p.file);
        picture["name"] = q(p.name);
        picture["sha256"] = p.hashed ? QJsonValue(q(p.sha256)) : QJsonValue();
        picture["pixel_size_um"] = p.pixelSize ? QJsonValue(*p.pixelSize) : QJsonValue();
        picture["error"] = q(p.error);
        pictures.append(picture);
    }
    entry["pictures"] = pictures;
    return entry;
}

std::string RunRecord::writeLocked()
{
    // The pause before the next write is counted from the end of this one, and grows with its cost.
    const auto began = clock_();
    struct Timed {
        RunRecord& record;
        std::chrono::steady_clock::time_point began;
        ~Timed()
        {
            record.lastWrite_ = record.clock_();
            record.interval_ = std::max<std::chrono::steady_clock::duration>(std::chrono::seconds(1),
                                                                             10 * (record.lastWrite_ - began));
            record.written_ = true;
            ++record.writes_;
        }
    } timed{*this, began};
    dirty_ = false;
    const QJsonObject entry = entryLocked();

    const RecordLock held(outDir_ + "/.run.json.lock");
    if (!held.error().empty())
        return held.error();
    std::string text;
    const FileReadStatus status = ReadRegularFile(path_, kMaxSummaryBytes, text);
    QJsonArray runs;
    if (status != FileReadStatus::Missing && (status != FileReadStatus::Ok || !readRuns(text, runs)))
        return "cannot read " + path_ + " to add this run to it; it is left as it is";
    bool placed = false;
    for (qsizetype k = 0; k < runs.size(); ++k)
        if (runs[k].toObject().value("id").toString() == q(id_)) {
            runs[k] = entry;
            placed = true;
        }
    if (!placed)
        runs.append(entry);
    QJsonObject record;
    record["runs"] = runs;
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Indented);
    std::string error;
    if (!writeFileAtomic(path_, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &error,
                         exitStatus_.has_value()))
        return "cannot write " + path_ + ": " + error;
    return {};
}

} // namespace tintara
