#pragma once
// What the runs writing to one output folder share: the summary table, into which rows are
// merged under a lock, so it always describes the result files and two runs at once keep each
// other's rows; and the output names, each held by one picture for good, so that no run takes over
// the files of another picture of the same name.
//
// A run does not hold the table in memory: at the start it checks the table and looks up the
// rows of its own pictures in one pass over the file, and it writes at most about once a second
// (less often while a write takes long), at the end and on a stop. Rows of new pictures are added
// at the table's end in place (under the lock, with a note that undoes a write cut short by a
// kill); only a row that replaces another, or a new column, has the table copied into a new file
// that replaces it in one step. So a run's cost follows its own rows, not the table's length.
// Meanwhile each settled row is also added to a journal of the run beside the table
// (.NAME.journal.HOST.PID), emptied at each write and removed at the end, so that the rows of a
// run killed between two writes are put into the table by the next run that opens it.
#include "core/analysis/summary_rows.h"
#include "io/batch/folder_lock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tintara {

// The largest summary table or list of names read whole (a merge, a table of an earlier version
// brought to today's columns): far beyond the 32 MB of the files a user keeps, as a table of a
// whole study may hold millions of rows.
inline constexpr std::uintmax_t kMaxSummaryBytes = 1024u * 1024u * 1024u;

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

    // With overwrite, a read-only table is written all the same (--overwrite); without, it is
    // refused by open(), as the user's wish to keep it.
    void replaceReadOnly(bool overwrite) { overwrite_ = overwrite; }

    // Checks the table under its lock (its header, and every row's cells: a table that is not
    // ours or is damaged is refused), puts the rows that runs of this machine killed before they
    // could write them (from their journals; the table is then written at once) and looks up the
    // rows of files, the pictures the run is about to put, in the same pass. An error text when it
    // cannot be read, is no summary table (naming the file and the line) or is read-only: the
    // table is then left as it is, byte for byte.
    std::string open(const std::vector<std::string>& files = {});

    // Puts a row, in place of the picture's row or at the end, and writes the table when it is
    // due. settled: false for a row that stands in until the picture is done: it is never written
    // to the file (a picture without a row there was not finished), and on the standard output it
    // is not written until then. Returns an error text when the write failed; the rows stay for
    // the next one. Safe to call from several threads.
    std::string put(const SummaryRow& row, bool settled = true);
    // Writes what is not written yet, now.
    std::string write();
    // write(), and the journal removed when every row is in the table: for a run stopped at once.
    std::string writeBeforeExit();
    // Whether the picture has a row without an error (the table's, or the last settled one put).
    bool hasGoodRow(const std::string& file);
    // Pictures whose settled rows were put since the last write that succeeded.
    size_t unwrittenRows();
    // The journal that holds those rows for the next run, or nothing when there is none.
    std::string journalWithRows();

    // Puts the rows of the tables texts (named by names, for messages) in turn, holding the lock
    // from reading the table to writing it. Nothing is written when one is no summary table.
    std::string merge(const std::vector<std::string>& texts, const std::vector<std::string>& names);

    const std::string& path() const { return path_; }
    // The table as it is written now, with the rows put since (read from the file: for tests).
    std::string text();

private:
    struct Known {
        bool exists = false; // the table has a row of the picture
        bool good = false;   // without an error
        std::string line;    // that row's text as it stands
    };
    struct Seen {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        int64_t modified = 0;
        bool regular = false;
        bool operator==(const Seen& o) const
        {
            return device == o.device && inode == o.inode && size == o.size && modified == o.modified &&
                   regular == o.regular;
        }
    };
    Seen seen() const;

    std::string writeLocked(bool force, FileLock* held = nullptr);
    std::string writeStandardOutput(bool force);
    // Reads the table's header (and checks every row when check) and looks up the rows of the
    // identities wanted, into known_; locked: under the table's lock.
    std::string scan(const std::vector<std::string>& wanted, bool check, bool locked);
    // Copies the table into a new file with the rows of replace in place of theirs and the lines
    // added at its end, in the held columns, and puts it in the table's place.
    std::string rewrite(const std::unordered_map<std::string, std::string>& replace,
                        const std::vector<std::string>& added, std::vector<uint64_t>& hashes);
    // The table read whole, for a merge.
    std::string load();
    // The journals of runs of this machine that were killed: their files and rows.
    std::vector<std::pair<std::string, std::vector<SummaryRow>>> killedRunsJournals() const;
    void journal(const SummaryRow& row);
    void closeJournal();

    std::string path_;
    SummaryPlace place_;
    LockWait wait_;
    std::ostream* out_;
    bool overwrite_ = false;
    std::mutex mutex_;
    // The table's columns as read (fileColumns_) and as this run writes them (shape_, which also
    // holds this run's rows, in the order first put); whether it starts with a byte order mark.
    std::vector<std::string> fileColumns_;
    SummaryRows shape_;
    bool byteOrderMark_ = false;
    std::unordered_map<std::string, Known> known_; // by picture identity
    // Whether the table's index matches the table as this run last read or wrote it, and how many
    // rows it lists.
    bool indexed_ = false;
    uint64_t indexCount_ = 0;
    std::vector<std::pair<SummaryRow, bool>> pending_; // put since the last write, in turn; settled
    Seen written_;                                     // the file as this run last read or wrote it
    std::chrono::steady_clock::time_point lastWrite_{};
    bool everWritten_ = false;
    std::chrono::milliseconds interval_{1000};
    // On the standard output, and for a merge: the whole table in memory; which rows are settled,
    // and how many are written.
    SummaryRows rows_;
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
// twice. A picture is known by its identity (PictureIdentity). The list is read in one pass that
// keeps only the names of these pictures and those a new name could clash with, and new names are
// added at its end, so the cost follows the pictures given, not the folder's history. With sweep
// (a run of this machine was killed), temporary files that runs killed on this machine left in the
// folder are removed. Returns an error text, empty on success.
std::string ClaimOutputNames(const std::string& outDir, const std::vector<std::string>& files,
                             std::vector<std::string>& names, const LockWait& wait = {}, bool sweep = false);

// Whether a name is one of the folder's study pages (index, index-page-2, ...), which no picture
// is given.
bool StudyPageName(const std::string& name);

// The output name no picture is given: the folder's study page is index.html (its further pages
// index-page-2.html and so on).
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
