#pragma once
// The tables tintara-batch writes and reads: per-picture target rows, the summary of all
// pictures, the output names claimed in an output folder, and target centres read from a
// spreadsheet or an image tool's export.
#include "core/analysis/batch_analysis.h"
#include "core/analysis/targets_file_context.h"
#include "core/analysis/picture_pipeline.h"
#include "core/base/file_name_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tintara {

// A count of the tables: none when it is not shown (its cell is empty).
using CountCell = std::optional<long long>;
// The text of a count's cell, and the count of a cell's text: a whole number as it is written
// ("-" and digits), or none for an empty cell; false when the cell holds anything else.
std::string CountCellText(const CountCell& count);
bool ParseCountCell(const std::string& text, CountCell& count);

struct SummaryRow {
    std::string file;                       // the picture as it was given
    std::string name;                       // output name: the picture's files are NAME.*
    std::string method;
    std::string methodSetup;                // the sort-method setup file as it was given
    std::string targetsSource;              // detect, random:N or the targets file read
    std::string version;                    // of the program that wrote the row
    std::string width, height;              // the picture's size in pixels
    std::string diameter;                   // target diameter in pixels
    CountCell targets;                      // none: nothing was counted (a failure)
    std::array<CountCell, 7> counts;        // t1..t6, unclassified; none: the type is not shown
    std::string countedTwice;               // counts beyond one per target
    std::array<std::string, 6> percentages; // p1..p6 without "%"
    std::string positive;
    std::string score;
    std::string error;                      // empty on success
    std::vector<std::string> stain;         // the stain columns, empty when stains were not measured
    std::vector<std::string> calibration;   // the pixel-size columns, empty when it is not known
    std::string setupSha256;                // SHA-256 of the setup the run was made with (RunSetupSha256)
};

// A field quoted as a spreadsheet expects when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// The records of a CSV text: fields split at the separator, quotes and doubled quotes undone,
// records ended by a line break outside quotes. False when a quote is left open.
bool SplitCsv(const std::string& text, std::vector<std::vector<std::string>>& records, char separator = ',');

// A text as a table cell. A spreadsheet takes a cell that begins with "=", "+", "-", "@" (or a
// tab or carriage return) for a formula, and a file may be named so by anyone: such a text gets
// a leading "'", which spreadsheets show as text. A text that begins with "'" gets one too, so
// that FileNameOfCell gives every text back unchanged. Every text cell of the tables is written
// so (numbers never are); readers strip the one leading "'".
std::string FileNameCell(const std::string& name);
std::string FileNameOfCell(const std::string& cell);

// The file name of a path without its folder and without its last extension ("a.b" for
// "slides/a.b.jpg"); the output names of a picture start from it.
std::string PictureStem(const std::string& path);

// The per-picture table of targets; file is the picture, repeated on every row so that the
// tables of many pictures can be put one under the other. extraColumns name the cells each row
// carries in extra, written after file (none: the table as it always was).
std::string TargetsCsv(const std::vector<TargetRow>& rows, const std::string& file,
                       const std::vector<std::string>& extraColumns = {});

// The column names of the summary table, in order: those every table has, then the stain columns,
// then the pixel-size columns (calibration_columns.h), then the columns after them
// (SummaryTailColumns).
const std::vector<std::string>& SummaryColumns();
// The columns every table ends with, after the stain columns where it has them: new columns join
// the end of a row, so that a table read by position keeps its earlier columns where they were.
const std::vector<std::string>& SummaryTailColumns();
// The columns a table (or a line of JSON) shows, as places in SummaryColumns(): every column but
// the stain columns, shown only with stains, and the pixel-size columns, shown only with a pixel size.
std::vector<size_t> SummaryShownColumns(bool stains, bool calibration = false);
// Whether a column of the summary holds text (guarded as FileNameCell says) rather than a number.
bool SummaryTextColumn(const std::string& column);
// The cells of a row in the order of SummaryColumns(), text cells guarded, without CSV quoting.
std::vector<std::string> SummaryCells(const SummaryRow& row);
// The columns every table starts with; the stain columns follow them only in a table with a row
// whose stains were measured, and the pixel-size columns only in one with a row whose pixel size
// is known, so a table without any keeps the columns it always had there.
inline constexpr size_t kSummaryBaseColumns = 27;
std::string SummaryCsv(const std::vector<SummaryRow>& rows);
// The columns of SummaryColumns() that a table with these rows has (all when widest).
std::vector<std::string> SummaryColumnsOf(bool stains, bool calibration);
bool HasStainCells(const SummaryRow& row);
bool HasCalibrationCells(const SummaryRow& row);

// The rows of a summary table as SummaryCsv writes it, or as earlier versions wrote it (with
// fewer columns, and the unclassified cell "N (D)" where targets were counted twice); false when
// the text is no such table (a count cell that holds no whole number included).
bool ParseSummaryCsv(const std::string& text, std::vector<SummaryRow>& rows);

// Puts row into the table: in place of the row of the same file, else at the end.
void MergeSummaryRow(std::vector<SummaryRow>& rows, const SummaryRow& row);

// The summary numbers of a calculation.
void FillSummaryNumbers(const CountNumbers& numbers, SummaryRow& row);

// The output names handed out in one output folder, each to one picture for good, so that a
// picture of the same name from another folder or another run never takes over its files.
struct OutputName {
    std::string name;
    std::string file;
};
std::string OutputNamesCsv(const std::vector<OutputName>& names);
bool ParseOutputNamesCsv(const std::string& text, std::vector<OutputName>& names);

// The longest output name, in bytes. A picture's files are named NAME and a suffix of at most 14
// bytes (".annotated.bmp"), and each is written first under a temporary name up to 63 bytes
// longer; a file system takes at most 255 bytes a name.
inline constexpr size_t kMaxOutputNameBytes = 150;

// name (UTF-8) made to fit in most bytes: as it is when it does, else its start, cut between two
// characters, "~" and eight hexadecimal digits of a hash of the whole name, so that long names
// that start alike still differ.
std::string ShortOutputName(const std::string& name, size_t most = kMaxOutputNameBytes);

// The output name of picture file: the one it was given before, else the first of its stem, its
// file name, then the stem with "-2", "-3" and so on, that no other picture holds and for which
// taken() is false (files of that name that no record explains). The stem is taken as text
// (FileNameText: a Latin-1 name gives its UTF-8 spelling) and shortened to kMaxOutputNameBytes
// (ShortOutputName). A new name is added to names.
template <class Taken>
std::string ClaimOutputName(std::vector<OutputName>& names, const std::string& file, const Taken& taken);

// Target centres read from a table: "x,y" lines, or columns found by their header, separated by
// commas or tabs. Blank lines are skipped, and a first line without a number in any cell is taken
// as the header (a first line with one is a line of centres, and refused when it gives no x and
// y). Without a header naming the columns a line gives two numbers and no more; with one, no
// more cells than it names. A text that begins with "{" or "[" is read as GeoJSON
// (GeoJsonCentres in exchange_files.h). Each centre keeps the number of its line (or feature).
// Returns false with the reason when a line breaks these rules, the text is UTF-16 or UTF-32 or
// longer than kMaxTargetsFileBytes. The memory taken beyond the text is the centres' own.
//
// Every centre is given in this program's pixel positions: the centre of the pixel in column i
// and row j is (i, j). Each tool's positions are turned into them by that tool's rule:
// - x and y (this program's targets table), napari's axis-1 and axis-0, CellProfiler's
//   Location_Center_X and Location_Center_Y: pixel positions already, taken as they are;
// - QuPath's Centroid X px and Centroid Y px, and its GeoJSON: positions from the picture's
//   corner, where that centre is (i + 0.5, j + 0.5): 0.5 is taken off;
// - QuPath's Centroid X \xC2\xB5m and Centroid Y \xC2\xB5m: divided by the micrometres per pixel
//   (refused when that is not above 0), then 0.5 taken off.
//
// A table of many pictures names each row's picture: QuPath's measurement export in its Image
// column, CellProfiler's in a FileName_* column or by its ImageNumber, which its image table
// (Image.csv, given as imageTable) ties to the files. Given a picture, only the rows naming it are
// read (by its file name or its stem, a QuPath "NAME - series" too), and a table with none for it
// is refused naming the column; without one every row is read.
inline constexpr size_t kMaxTargetsFileBytes = 32u * 1024u * 1024u;


bool ParseTargetCentres(const std::string& text, std::vector<TargetCentre>& centres, std::string& error,
                        double micronsPerPixel = 0);
bool ParseTargetCentres(const std::string& text, std::vector<TargetCentre>& centres, std::string& error,
                        TargetsFileContext& context);
bool ReadTargetCentres(const std::string& path, std::vector<TargetCentre>& centres, std::string& error,
                       double micronsPerPixel = 0);
// The same, and where the table gives its pictures by CellProfiler's ImageNumber and no image
// table is given, the one beside the file is read: PREFIXImage.csv for PREFIXObjects.csv, else
// the one file whose name ends in Image.csv there.
bool ReadTargetCentres(const std::string& path, std::vector<TargetCentre>& centres, std::string& error,
                       TargetsFileContext& context);
// Whether the header (first line) of a table gives the centres only in microns.
bool TargetCentresInMicrons(const std::string& text);
// Whether a cell naming a picture (QuPath's Image, CellProfiler's FileName_*) names the picture
// at path: its file name or its stem, either followed by " - " and more (QuPath's name of one
// series or scene of a file), or a file of the same stem (the picture converted to another format).
bool CellNamesPicture(const std::string& cell, const std::string& path);

// The refusal of the first centre off a picture of width by height pixels (x from 0 up to but not
// including width, y likewise), naming its line (or GeoJSON feature) of the targets file file;
// empty when all lie on it.
std::string OffPictureCentre(const std::vector<TargetCentre>& centres, double width, double height,
                             const std::string& file);

// ---- template definitions

// The first name free for picture file, as ClaimOutputName chooses it, held(candidate) telling
// which are not; from is the suffix the search for "STEM-N" starts at (and comes back one past
// the one chosen), for callers that know the ones below are held.
template <class Held>
std::string FreeOutputName(const std::string& file, const Held& held, int* from = nullptr)
{
    // A name is the stem of the picture's files and a cell of the tables as it is: one that a
    // spreadsheet would take for a formula (or that starts with the guard "'") starts with "_".
    const std::string plainStem = FileNameText(PictureStem(file));
    const std::string guard = FileNameCell(plainStem) == plainStem ? "" : "_";
    const std::string stem = ShortOutputName(guard + plainStem);
    const size_t slash = file.find_last_of('/');
    const std::string fileName =
        ShortOutputName(guard + FileNameText(slash == std::string::npos ? file : file.substr(slash + 1)));
    auto free = [&](const std::string& candidate) { return !candidate.empty() && !held(candidate); };
    if (free(stem))
        return stem;
    if (free(fileName))
        return fileName;
    // Room for "-" and up to ten digits.
    const std::string base = ShortOutputName(plainStem.empty() ? fileName : stem, kMaxOutputNameBytes - 11);
    int k = from ? std::max(2, *from) : 2;
    std::string name;
    do
        name = base + "-" + std::to_string(k++);
    while (!free(name));
    if (from)
        *from = k;
    return name;
}

template <class Taken>
std::string ClaimOutputName(std::vector<OutputName>& names, const std::string& file, const Taken& taken)
{
    for (const OutputName& n : names)
        if (n.file == file)
            return n.name;
    const std::string name = FreeOutputName(file, [&](const std::string& candidate) {
        for (const OutputName& n : names)
            if (n.name == candidate)
                return true;
        return static_cast<bool>(taken(candidate));
    });
    names.push_back({name, file});
    return name;
}

} // namespace tintara
