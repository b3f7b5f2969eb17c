#pragma once
// What the runs writing to one output folder share: the summary table, into which each row is
// merged under a lock and which is replaced in one step, so it always describes the result files
// and two runs at once keep each other's rows; and the output names, each held by one picture for
// good, so that no run takes over the files of another picture of the same name.
#include "core/analysis/batch_csv.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tintara {

// The largest summary table or list of names read: far beyond the 32 MB of the files a user
// keeps, as a table of a whole study may hold millions of rows.
inline constexpr std::uintmax_t kMaxSummaryBytes = 1024u * 1024u * 1024u;

class SummaryTable {
public:
    // keepForeign: a file at path that is no summary table is refused rather than replaced (a
    // table named on the command line may be a mistyped name of something else).
    SummaryTable(std::string path, bool keepForeign);

    // Puts row in place of the table's row for the same file, or at the end. Returns an error
    // text, empty on success. Safe to call from several threads.
    std::string put(const SummaryRow& row);
    // The same for rows in turn, in one replacement of the table.
    std::string putAll(const std::vector<SummaryRow>& rows);

    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool keepForeign_;
    // The file lock keeps other processes out; this keeps this run's workers in turn without
    // each of them opening the lock file and waiting on it.
    std::mutex mutex_;
};

// The output names of the pictures files in outDir, in their order: for each, the name it was
// given there before, else a new one that no other picture holds and no file of the folder uses
// (its stem, else its file name, else the stem with "-2", "-3" and so on). Names are kept in the
// hidden file .names.csv of the folder, under the lock the folder's summary table uses, so runs
// at once never hand out one name twice. Returns an error text, empty on success.
std::string ClaimOutputNames(const std::string& outDir, const std::vector<std::string>& files,
                             std::vector<std::string>& names);

// The file names of one picture's outputs.
inline constexpr const char* kOutputSuffixes[] = {".results.txt",   ".histosc.txt",   ".html",
                                                  ".targets.csv",   ".annotated.bmp", ".annotated.jpg",
                                                  ".annotated.gif", ".annotated.png", ".annotated.tif",
                                                  ".fields.csv",    ".overview.bmp",  ".overview.jpg",
                                                  ".overview.gif",  ".overview.png",  ".overview.tif",
                                                  ".nuclei.csv"};

} // namespace tintara
