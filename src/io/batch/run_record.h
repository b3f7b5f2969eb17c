#pragma once
// The record of a run kept in its output folder, OUT/run.json, so that every result can be
// traced to what made it: the program's version, the command line, when the run started, every
// setup file it read (path, contents and SHA-256) and each picture analysed (its SHA-256 and the
// pixel size used). The file holds the list of every run into the folder, earlier ones first.
// While a run goes on, its entry is kept in a journal beside the record (.run.json.journal.HOST.PID),
// a line per picture as it finishes; at the end the entry is added at the record's end in place,
// under a lock, so runs at once into one folder keep each other's entries and a run's cost does not
// grow with the record's length. The record is known for one by its opening and its end, never read
// whole. A run killed outright leaves its journal, from which the next run into the folder on the
// same machine adds its entry.
#include "core/analysis/batch_csv.h"
#include "core/analysis/batch_options.h"
#include "io/batch/folder_lock.h"

#include <QJsonObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tintara {

// The SHA-256 of bytes, as 64 lower-case hex digits (as sha256sum prints it).
std::string Sha256Hex(std::string_view bytes);
// The SHA-256 of a regular file's contents, read in pieces (a whole slide is not held in
// memory); nothing when it cannot be read, or when stopped() (asked between pieces of a few
// megabytes, so a file of hundreds of gigabytes is left within a second) says to stop.
std::optional<std::string> FileSha256(const std::string& path, const std::function<bool()>& stopped = {});

// What tells one file from another at a path: the file system and inode, the length and the
// time of the last change (to the nanosecond). Two equal ones are the same bytes, unless someone
// wrote the file and set its time back.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t changed = 0;
    bool operator==(const FileIdentity& o) const = default;
};
// The identity of the file at path (a link followed); nothing when there is none.
std::optional<FileIdentity> IdentityOfFile(const std::string& path);

// The SHA-256 of the file a picture was analysed from, taken after its analysis from the file
// whose identity was before when the analysis began: an error text when the file at path is no
// longer that one, or changed while it was hashed (its results are then not the file's), empty
// otherwise; sha256 stays empty when it could not be read or stopped() said to stop.
std::string HashAnalysedFile(const std::string& path, const std::optional<FileIdentity>& before,
                             std::optional<std::string>& sha256, const std::function<bool()>& stopped = {});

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
// The same records of the bytes the run read its setup from (each file read once): the
// sort-method setup's, the detection setup's and the stain setup file's (empty where the run has
// none).
std::vector<SetupFileRecord> RunSetupRecords(const BatchOptions& options, const std::string& methodBytes,
                                             const std::string& detectBytes, const std::string& stainBytes);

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

// A picture a killed run was putting in place: its files' temporary names and places, its summary
// row and the table it was going to (empty: the standard output).
struct KilledRunPicture {
    std::vector<std::pair<std::string, std::string>> files; // temporary file, its place
    SummaryRow row;
    std::string table;
};

// Adds the entries of runs of this machine into outDir that were killed to the record they were
// keeping (finished and exit_status null, every picture they journaled), from their journals,
// under the record's lock, and marks each journal as recorded. Gives the pictures they were putting
// in place when they were killed, for the caller to finish (their files renamed, their rows put),
// in notes what was done, and the journals, which the caller removes once it has swept the folder
// of the temporary files those runs left (a run killed in between finds them again).
std::vector<std::string> RecoverKilledRuns(const std::string& outDir, const LockWait& wait,
                                           std::vector<KilledRunPicture>& unfinished, std::vector<std::string>& notes);

class RunRecord {
public:
    // commandLine: the program's name and its arguments as given.
    RunRecord(std::string outDir, std::vector<std::string> commandLine, std::vector<SetupFileRecord> setups,
              std::string setupSha256, std::chrono::system_clock::time_point started = std::chrono::system_clock::now());
    ~RunRecord();
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

    // The summary table the run writes (empty: the standard output), kept in the journal.
    void setTable(std::string table) { table_ = std::move(table); }
    void setLockWait(LockWait wait) { wait_ = std::move(wait); }

    // Settles where this run's entry goes and starts its journal: an error text when the journal
    // cannot be made. When OUT/run.json (or the file a link of that name points to) is there but is
    // no record of runs, or is read-only, it is left as it is and this run's record goes to a file
    // of its own (recordPath() says which), and note says so.
    std::string open(std::string& note);

    // A picture's files are about to be put in place: its entry, row and files (temporary file,
    // place) go to the journal first, so that a run killed while it renames them has them finished
    // by the next run. sha256: of the file analysed, when read.
    std::string stage(size_t order, const SummaryRow& row, const std::optional<std::string>& sha256,
                      const BatchOptions& options, const std::vector<std::pair<std::string, std::string>>& files);
    // A picture finished (its row as put into the table, and its file's SHA-256 when read); order
    // is its place among the pictures given, which the record keeps. Goes to the journal at once.
    std::string add(size_t order, const SummaryRow& row, const std::optional<std::string>& sha256,
                    const BatchOptions& options);
    // The run ended with this exit status: its entry, with its end, added to the record and the
    // journal removed. Once closed, a record takes no more pictures. atOnce: the run is stopped at
    // once, in the middle of pictures, whose temporary files may be left: the journal stays, marked
    // as recorded, for the next run to sweep them.
    std::string close(int exitStatus, bool atOnce = false);

    const std::string& recordPath() const { return path_; }
    const std::string& journalPath() const { return journalPath_; }
    // This run's entry, as a JSON object's text (for tests and messages).
    std::string entryJson() const;

private:
    QJsonObject entryLocked() const;
    std::string journalLocked(const QJsonObject& line);

    struct Picture {
        size_t order = 0;
        std::string file, name, error, sha256;
        bool hashed = false;
        std::optional<double> pixelSize;
    };
    QJsonObject pictureLine(const Picture& p) const;
    void placeLocked(Picture p);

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
    std::string table_;
    LockWait wait_;
    mutable std::mutex mutex_;
    int journal_ = -1;
    std::string journalPath_;
    bool closed_ = false;
};

} // namespace tintara
