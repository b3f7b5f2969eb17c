#pragma once
// A summary row as one line of JSON, for tools that read JSON lines: one object whose keys are
// the summary table's column names.
#include "core/analysis/batch_csv.h"

#include <string>

namespace tintara {

// The row as a JSON object on one line, ended by "\n": text columns as strings (as they are,
// without the table's guard against spreadsheet formulas), number columns as JSON numbers written
// as the table writes them (with a decimal point in every locale), an empty number as null. The
// stain columns are there when the row's stains were measured.
std::string SummaryJsonLine(const SummaryRow& row);

} // namespace tintara
