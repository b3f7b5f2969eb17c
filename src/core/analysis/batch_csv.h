#pragma once
// The tables tintara-batch writes and reads: per-picture target rows, the summary of all
// pictures, and target centres given as "x,y" lines.
#include "core/analysis/batch_analysis.h"

#include <string>
#include <vector>

namespace tintara {

struct SummaryRow {
    std::string file;
    std::string method;
    std::string targets;
    std::array<std::string, 7> counts;     // t1..t6, unclassified (as the result file shows it)
    std::array<std::string, 6> percentages; // p1..p6 without "%"
    std::string positive;
    std::string score;
    std::string error;                      // empty on success
};

// A field quoted as a spreadsheet expects when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// A file name as a table cell. A spreadsheet takes a cell that begins with "=", "+", "-", "@" (or
// a tab or carriage return) for a formula, and a file may be named so by anyone: such a name gets
// a leading "'", which spreadsheets show as text. A name that begins with "'" gets one too, so
// that FileNameOfCell gives every name back unchanged.
std::string FileNameCell(const std::string& name);
std::string FileNameOfCell(const std::string& cell);

std::string TargetsCsv(const std::vector<TargetRow>& rows);
std::string SummaryCsv(const std::vector<SummaryRow>& rows);

// The rows of a summary table as SummaryCsv writes it; false when the text is no such table.
bool ParseSummaryCsv(const std::string& text, std::vector<SummaryRow>& rows);

// Puts row into the table: in place of the row of the same file, else at the end.
void MergeSummaryRow(std::vector<SummaryRow>& rows, const SummaryRow& row);

// The summary numbers of a finished analysis, taken from its result texts.
void FillSummaryRow(const PictureAnalysis& analysis, SummaryRow& row);

// Reads "x,y" lines (blank lines and a first line without numbers, such as a header, are
// skipped). Returns false with the reason when a line is not two numbers.
bool ParseTargetCentres(const std::string& text, std::vector<TargetCentre>& centres, std::string& error);
bool ReadTargetCentres(const std::string& path, std::vector<TargetCentre>& centres, std::string& error);

} // namespace tintara
