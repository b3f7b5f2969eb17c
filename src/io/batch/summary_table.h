#pragma once
// What the runs writing to one output folder share: the summary table, into which rows are
// merged under a lock and which is replaced in one step, so it always describes the result files
// and two runs at once keep each other's rows; and the output names, each held by one picture for
// good, so that no run takes over the files of another picture of the same name.
//
// A run keeps the table in memory and writes it at most about once a second (less often while a
// write takes long), at the end and on a stop: the table is read again only when another run
// has replaced it since. Meanwhile each settled row is also added to a journal of the run beside
// the table (.NAME.journal.HOST.PID), emptied at each write and removed at the end, so that the
// rows of a run killed between two writes are put into the table by the next run that opens it.
#include "core/analysis/summary_rows.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tintara {

// The largest summary table or list of names read: far beyond the 32 MB of the files a user
// keeps, as a table of a whole study may hold millions of rows.
inline constexpr std::uintmax_t kMaxSummaryBytes = 1024u * 1024u * 1024u;

// How a run waits on the lock of a table: after kLockNoticeSeconds it says who holds it, and
// after timeoutSeconds (when not negative) it gives up with an error.
inline constexpr double kLockNoticeSeconds = 2.0;
struct LockWait {
    double timeoutSeconds = -1;
    std::function<void(const std::string&)> say; // the notice, without "tintara-batch: "
};

// Where the table is: OUT/summary.csv (a link planted there is replaced, never written
// through), a file the user named (a link is followed to the regular file it names), or the
// standard output ("-": rows written in order as they are settled, without lock).
enum class SummaryPlace { OutputFolder, Named, StandardOutput };

// The identity of a picture a table row names: its canonical path (the folders and links
// resolved as far as they exist), so that every spelling of one file is one picture. A path
// that is already absolute and plain is taken as it is.
std::string PictureIdentity(const std::string& file);
// The canonical path of a picture file: absolute, its links and folders resolved as far as they
// exist, "." and ".." taken out.
std::string CanonicalPicturePath(const std::string& file);

class SummaryTable {
public:
    SummaryTable(std::string path, SummaryPlace place, LockWait wait = {}, std::ostream* standardOutput = nullptr);
    ~SummaryTable();
    SummaryTable(const SummaryTable&) = delete;
    SummaryTable& operator=(const SummaryTable&) = delete;

    // Reads the table under its lock, with the rows that runs of this machine killed before they
    // could write them (from their journals; the table is then written at once). An error text
    // when it cannot be read or is no summary table (naming the file and the line): the table is
    // then left as it is, byte for byte.
    std::string open();

    // Puts a row in memory, in place of the picture's row or at the end, and writes the table
    // when it is due. settled: false for a row that stands in until the picture is done (on the
    // standard output it is not written until then). Returns an error text when the write failed;
    // the rows stay in memory for the next one. Safe to call from several threads.
    std::string put(const SummaryRow& row, bool settled = true);
    // Writes what is not written yet, now.
    std::string write();
    // Whether the picture has a row without an error.
    bool hasGoodRow(const std::string& file);
    // Pictures whose settled rows were put since the last write that succeeded.
    size_t unwrittenRows();
    // The journal that holds those rows for the next run, or nothing when there is none.
    std::string journalWithRows();

    // Puts the rows of the tables texts (named by names, for messages) in turn, holding the lock
    // from reading the table to writing it. Nothing is written when one is no summary table.
    std::string merge(const std::vector<std::string>& texts, const std::vector<std::string>& names);

    const std::string& path() const { return path_; }
    // The table as held now, as it is written (with the rows of other runs as last read).
    std::string text();

private:
    std::string writeLocked(bool force);
    std::string load();
    // The rows of the journals of killed runs put into the table and written; a note of them.
    std::string recover();
    void journal(const SummaryRow& row);
    struct Seen {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        int64_t modified = 0;
        bool operator==(const Seen& o) const
        {
            return device == o.device && inode == o.inode && size == o.size && modified == o.modified;
        }
    };
    Seen seen() const;

    std::string path_;
    SummaryPlace place_;
    LockWait wait_;
    std::ostream* out_;
    std::mutex mutex_;
    SummaryRows rows_;
    std::vector<std::pair<SummaryRow, bool>> pending_; // put since the last write, in turn; settled
    Seen written_;                    // the file as this run last read or wrote it
    std::chrono::steady_clock::time_point lastWrite_{};
    bool everWritten_ = false;
    std::chrono::milliseconds interval_{1000};
    // On the standard output: which rows are settled, and how many are written.
    std::vector<bool> settled_;
    size_t printed_ = 0;
    bool headerPrinted_ = false;
    // The columns of the header printed: later rows are printed in them, whatever the table gains
    // after (a stream cannot take its header back).
    std::vector<std::string> printedColumns_;
    // This run's journal: its descriptor, the length of its header, whether rows follow it.
    int journal_ = -1;
    std::string journalPath_;
    off_t journalHeader_ = 0;
    bool journalRows_ = false;
};

// The output names of the pictures files in outDir, in their order: for each, the name it was
// given there before, else a new one that no other picture holds and no file of the folder uses
// (its stem, else its file name, else the stem with "-2", "-3" and so on; "_" before a stem that a
// spreadsheet would take for a formula). Names are kept in the hidden file .names.csv of the
// folder, under the lock the folder's summary table uses, so runs at once never hand out one name
// twice. A picture is known by its identity (PictureIdentity). Temporary files that runs killed
// on this machine left in the folder are removed. Returns an error text, empty on success.
std::string ClaimOutputNames(const std::string& outDir, const std::vector<std::string>& files,
                             std::vector<std::string>& names, const LockWait& wait = {});

// The output name no picture is given: the folder's study page is index.html.
inline constexpr const char* kStudyPageName = "index";

// The file names of one picture's outputs.
inline constexpr const char* kOutputSuffixes[] = {".results.txt",   ".histosc.txt",   ".html",
                                                  ".targets.csv",   ".annotated.bmp", ".annotated.jpg",
                                                  ".annotated.gif", ".annotated.png", ".annotated.tif",
                                                  ".fields.csv",    ".overview.bmp",  ".overview.jpg",
                                                  ".overview.gif",  ".overview.png",  ".overview.tif",
                                                  ".nuclei.csv",    ".geojson",       ".napari.csv",
                                                  ".thumb.png"};

// The temporary name a file of a picture is written under before it takes its place:
// PATH.tmp.HOST.PID.XXXXXX, so that a later run on this machine knows whether the run that
// made it is still alive.
std::string OutputTemporaryPattern(const std::string& path);

} // namespace tintara
