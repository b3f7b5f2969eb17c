#pragma once
// The summary.csv of an output folder, which every run writing to that folder shares: each row is
// merged in under a lock on the folder's table and the table is replaced in one step, so it always
// describes the result files beside it and two runs at once keep each other's rows.
#include "core/analysis/batch_csv.h"

#include <mutex>
#include <string>

namespace tintara {

class SummaryTable {
public:
    explicit SummaryTable(std::string outDir);

    // Puts row in place of the table's row for the same file, or at the end. Returns an error
    // text, empty on success. Safe to call from several threads.
    std::string put(const SummaryRow& row);

    std::string path() const { return outDir_ + "/summary.csv"; }

private:
    std::string outDir_;
    // The folder lock keeps other processes out; this keeps this run's workers in turn without
    // each of them opening the lock file and waiting on it.
    std::mutex mutex_;
};

} // namespace tintara
