#pragma once
// The tables tintara-batch writes and reads: per-picture target rows, the summary of all
// pictures, the output names claimed in an output folder, and target centres read from a
// spreadsheet or an image tool's export.
#include "core/analysis/batch_analysis.h"

#include <array>
#include <string>
#include <vector>

namespace tintara {

struct SummaryRow {
    std::string file;                       // the picture as it was given
    std::string name;                       // output name: the picture's files are NAME.*
    std::string method;
    std::string methodSetup;                // the sort-method setup file as it was given
    std::string targetsSource;              // detect, random:N or the targets file read
    std::string version;                    // of the program that wrote the row
    std::string width, height;              // the picture's size in pixels
    std::string diameter;                   // target diameter in pixels
    std::string targets;
    std::array<std::string, 7> counts;      // t1..t6, unclassified (whole numbers)
    std::string countedTwice;               // counts beyond one per target
    std::array<std::string, 6> percentages; // p1..p6 without "%"
    std::string positive;
    std::string score;
    std::string error;                      // empty on success
};

// A field quoted as a spreadsheet expects when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// The records of a CSV text: fields split at the separator, quotes and doubled quotes undone,
// records ended by a line break outside quotes. False when a quote is left open.
bool SplitCsv(const std::string& text, std::vector<std::vector<std::string>>& records, char separator = ',');

// A file name as a table cell. A spreadsheet takes a cell that begins with "=", "+", "-", "@" (or
// a tab or carriage return) for a formula, and a file may be named so by anyone: such a name gets
// a leading "'", which spreadsheets show as text. A name that begins with "'" gets one too, so
// that FileNameOfCell gives every name back unchanged.
std::string FileNameCell(const std::string& name);
std::string FileNameOfCell(const std::string& cell);

// The file name of a path without its folder and without its last extension ("a.b" for
// "slides/a.b.jpg"); the output names of a picture start from it.
std::string PictureStem(const std::string& path);

// The per-picture table of targets; file is the picture, repeated on every row so that the
// tables of many pictures can be put one under the other.
std::string TargetsCsv(const std::vector<TargetRow>& rows, const std::string& file);

// The column names of the summary table, in order.
const std::vector<std::string>& SummaryColumns();
std::string SummaryCsv(const std::vector<SummaryRow>& rows);

// The rows of a summary table as SummaryCsv writes it, or as earlier versions wrote it (with
// fewer columns, and the unclassified cell "N (D)" where targets were counted twice); false when
// the text is no such table.
bool ParseSummaryCsv(const std::string& text, std::vector<SummaryRow>& rows);

// Puts row into the table: in place of the row of the same file, else at the end.
void MergeSummaryRow(std::vector<SummaryRow>& rows, const SummaryRow& row);

// The summary numbers of a finished analysis, taken from its result texts.
void FillSummaryRow(const PictureAnalysis& analysis, SummaryRow& row);
// The same from the texts of results.txt and histosc.txt.
void FillSummaryNumbers(const std::string& resultsText, const std::string& histoscoreText, SummaryRow& row);

// The output names handed out in one output folder, each to one picture for good, so that a
// picture of the same name from another folder or another run never takes over its files.
struct OutputName {
    std::string name;
    std::string file;
};
std::string OutputNamesCsv(const std::vector<OutputName>& names);
bool ParseOutputNamesCsv(const std::string& text, std::vector<OutputName>& names);

// The output name of picture file: the one it was given before, else the first of its stem, its
// file name, then the stem with "-2", "-3" and so on, that no other picture holds and for which
// taken() is false (files of that name that no record explains). A new name is added to names.
template <class Taken>
std::string ClaimOutputName(std::vector<OutputName>& names, const std::string& file, const Taken& taken);

// Target centres read from a table: "x,y" lines, or columns found by their header (x and y, or
// "Centroid X px" and "Centroid Y px" as image tools export them), separated by commas or tabs.
// Blank lines are skipped, and a first line without numbers is taken as the header. Each centre
// keeps the number of its line. Returns false with the reason when a line does not give two numbers.
bool ParseTargetCentres(const std::string& text, std::vector<TargetCentre>& centres, std::string& error);
bool ReadTargetCentres(const std::string& path, std::vector<TargetCentre>& centres, std::string& error);

// The refusal of the first centre off a picture of width by height pixels (x from 0 up to but not
// including width, y likewise), naming its line of the targets file file; empty when all lie on it.
std::string OffPictureCentre(const std::vector<TargetCentre>& centres, double width, double height,
                             const std::string& file);

// ---- template definitions

template <class Taken>
std::string ClaimOutputName(std::vector<OutputName>& names, const std::string& file, const Taken& taken)
{
    for (const OutputName& n : names)
        if (n.file == file)
            return n.name;
    const std::string stem = PictureStem(file);
    const size_t slash = file.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? file : file.substr(slash + 1);
    auto held = [&](const std::string& candidate) {
        if (candidate.empty())
            return true;
        for (const OutputName& n : names)
            if (n.name == candidate)
                return true;
        return static_cast<bool>(taken(candidate));
    };
    std::string name = stem;
    if (held(name))
        name = fileName;
    for (int k = 2; held(name); ++k)
        name = (stem.empty() ? fileName : stem) + "-" + std::to_string(k);
    names.push_back({name, file});
    return name;
}

} // namespace tintara
