#pragma once
// The record of a run kept in its output folder, OUT/run.json, so that every result can be
// traced to what made it: the program's version, the command line, when the run started, every
// setup file it read (path, contents and SHA-256) and each picture analysed (its SHA-256 and the
// pixel size used). The file holds the list of every run into the folder, earlier ones first:
// each run adds its own entry and brings only that one up to date as its pictures finish. The
// file is replaced in one step, under a lock, so runs at once into one folder keep each other's
// entries.
#include "core/analysis/batch_csv.h"
#include "core/analysis/batch_options.h"

#include <QJsonObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tintara {

// The SHA-256 of bytes, as 64 lower-case hex digits (as sha256sum prints it).
std::string Sha256Hex(std::string_view bytes);
// The SHA-256 of a regular file's contents, read in pieces (a whole slide is not held in
// memory); nothing when it cannot be read.
std::optional<std::string> FileSha256(const std::string& path);

// A setup file a run read: what it is for ("method setup", "detect setup", "stain setup"), its
// path as given, its contents and their SHA-256.
struct SetupFileRecord {
    std::string role;
    std::string path;
    std::string contents;
    std::string sha256;
};

// The setup files a run reads, in order: the sort-method setup, the detection setup when targets
// are detected and it is another file, the stain setup file of --stains. An error text (naming
// the file) when one of them cannot be read.
std::string ReadRunSetupFiles(const BatchOptions& options, std::vector<SetupFileRecord>& files);

// The hash the summary rows carry: with one setup file, its SHA-256 (what sha256sum prints for
// it); with several, the SHA-256 of the lines "HASH  ROLE\n" of each in order (as in run.json),
// so that a change to any of them changes it.
std::string RunSetupSha256(const std::vector<SetupFileRecord>& files);

// The pixel size in microns a picture was analysed with, when it is known; nothing otherwise
// (recorded as null).
std::optional<double> PixelSizeUsed(const BatchOptions& options, const SummaryRow& row);

// The start time as run.json records it: UTC, ISO 8601 to the second ("2026-12-14T03:40:00Z").
std::string UtcTimestamp(std::chrono::system_clock::time_point when);

// A file's text as a JSON document holds it: the text when it is UTF-8, else nothing (the
// contents are then recorded in base64).
bool IsUtf8(std::string_view bytes);

class RunRecord {
public:
    // commandLine: the program's name and its arguments as given.
    RunRecord(std::string outDir, std::vector<std::string> commandLine, std::vector<SetupFileRecord> setups,
              std::string setupSha256, std::chrono::system_clock::time_point started = std::chrono::system_clock::now());

    // Adds this run's entry to the folder's record: an error text when it cannot be written.
    // When OUT/run.json is there but is no record of runs, it is left as it is and this run's
    // record goes to a file of its own (recordPath() says which), and note says so.
    std::string open(std::string& note);

    // A picture finished (its row as put into the table, and its file's SHA-256 when read); order
    // is its place among the pictures given, which the record keeps. The record is written when
    // the last write ended a while ago (force: now): a second, or ten times as long as that write
    // took, so that a record grown large over a long run (or a folder of many runs) takes a
    // bounded share of the run instead of being rewritten after every picture.
    std::string add(size_t order, const SummaryRow& row, const std::optional<std::string>& sha256, const BatchOptions& options,
                    bool force = false);
    // The run ended with this exit status: the record written once more, with its end.
    std::string close(int exitStatus);

    const std::string& recordPath() const { return path_; }
    // How many times the record was written so far.
    size_t writes() const;
    // The clock the pauses between writes are measured with (the steady clock unless a test or a
    // simulation gives another).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void useClock(Clock clock);
    // This run's entry, as a JSON object's text (for tests and messages).
    std::string entryJson() const;

private:
    std::string writeLocked();
    QJsonObject entryLocked() const;

    struct Picture {
        size_t order = 0;
        std::string file, name, error, sha256;
        bool hashed = false;
        std::optional<double> pixelSize;
    };
    std::string outDir_;
    std::string path_;
    std::string id_;
    std::vector<std::string> commandLine_;
    std::vector<SetupFileRecord> setups_;
    std::string setupSha256_;
    std::string started_;
    std::string finished_;
    std::optional<int> exitStatus_;
    std::vector<Picture> pictures_;
    mutable std::mutex mutex_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point lastWrite_{};
    std::chrono::steady_clock::duration interval_ = std::chrono::seconds(1);
    bool written_ = false;
    size_t writes_ = 0;
    bool dirty_ = false;
};

} // namespace tintara
