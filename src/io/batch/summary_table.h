#pragma once
// The summary.csv of an output folder, which every run writing to that folder shares: each row is
// merged in under a lock on the folder's table and the table is replaced in one step, so it always
// describes the result files beside it and two runs at once keep each other's rows.
#include "core/analysis/batch_csv.h"

#include <string>

namespace tintara {

class SummaryTable {
public:
    explicit SummaryTable(std::string outDir);

    // Puts row in place of the table's row for the same file, or at the end. Returns an error
    // text, empty on success.
    std::string put(const SummaryRow& row);

    std::string path() const { return outDir_ + "/summary.csv"; }

private:
    std::string outDir_;
};

} // namespace tintara
