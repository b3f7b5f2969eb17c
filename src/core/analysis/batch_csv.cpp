#include "core/analysis/batch_csv.h"

#include "core/analysis/calibration_columns.h"
#include "core/analysis/exchange_files.h"

#include "core/program/shared_procedures.h"
#include "core/base/kept_file.h"
#include "core/base/numbers.h"
#include "core/stain/stain_tables.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

namespace tintara {

namespace {

bool parseNumber(std::string text, double& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.erase(text.begin());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    if (text.empty())
        return false;
    // The file separates its fields with commas, so its decimal separator is a point in every
    // locale; std::from_chars reads it so (strtod follows the user's locale).
    if (text.front() == '+') {
        text.erase(text.begin());
        if (!text.empty() && text.front() == '-')
            return false;
    }
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return error == std::errc() && end == last && std::isfinite(value);
}

} // namespace

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string FileNameCell(const std::string& name)
{
    if (!name.empty() && std::string_view("=+-@\t\r'").find(name.front()) != std::string_view::npos)
        return "'" + name;
    return name;
}

std::string FileNameOfCell(const std::string& cell)
{
    return !cell.empty() && cell.front() == '\'' ? cell.substr(1) : cell;
}

std::string ShortOutputName(const std::string& name, size_t most)
{
    if (name.size() <= most)
        return name;
    uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    static const char digits[] = "0123456789abcdef";
    std::string tail = "~";
    for (int shift = 28; shift >= 0; shift -= 4)
        tail += digits[(hash >> shift) & 15];
    size_t keep = most > tail.size() ? most - tail.size() : 0;
    // Cut between two characters: never before a continuation byte of UTF-8.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep) + tail;
}

std::string PictureStem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = fileName.find_last_of('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string TargetsCsv(const std::vector<TargetRow>& rows, const std::string& file,
                       const std::vector<std::string>& extraColumns)
{
    std::string csv = "id,x,y,colour,R,G,B,H,S,L,types,t1,t2,t3,t4,t5,t6,file";
    for (const std::string& column : extraColumns)
        csv += "," + CsvField(column);
    csv += "\r\n";
    const std::string fileCell = CsvField(FileNameCell(file));
    for (const TargetRow& r : rows) {
        csv += std::to_string(r.id) + "," + ExactNumber(r.x) + "," + ExactNumber(r.y) + "," + std::to_string(r.colour) +
               "," + std::to_string(r.R) + "," + std::to_string(r.G) + "," + std::to_string(r.B) + "," +
               ExactNumber(r.H) + "," + ExactNumber(r.S) + "," + ExactNumber(r.L) + "," + TypesText(r.types);
        for (int type = 1; type <= 6; ++type)
            csv += std::find(r.types.begin(), r.types.end(), type) != r.types.end() ? ",1" : ",0";
        csv += "," + fileCell;
        for (size_t k = 0; k < extraColumns.size(); ++k)
            csv += "," + CsvField(k < r.extra.size() ? r.extra[k] : std::string());
        csv += "\r\n";
    }
    return csv;
}

namespace {

// The records of a CSV text one at a time, as SplitCsv splits them: fields split at the
// separator, quotes and doubled quotes undone, a record ended by a line break outside quotes.
class CsvSplitter {
public:
    CsvSplitter(std::string_view text, char separator) : text_(text), separator_(separator) {}
    enum Result { Record, End, OpenQuote };

    // The cells of a record past the ones kept: how many, how many hold more than blanks, and how
    // many a number; and of all its cells, one past the last that holds more than blanks.
    struct Beyond {
        size_t cells = 0, filled = 0, numbers = 0;
        size_t filledEnd = 0;
    };

    // The next record, its first keep cells in record and the others only counted in beyond, so
    // that a line of a million cells takes no memory for them.
    Result next(std::vector<std::string>& record, size_t keep = SIZE_MAX, Beyond* beyond = nullptr)
    {
        record.clear();
        if (beyond)
            *beyond = {};
        std::string field;
        size_t cells = 0;
        const auto done = [&] {
            const bool filled = field.find_first_not_of(" \t\r") != std::string::npos;
            if (beyond && filled)
                beyond->filledEnd = cells + 1;
            ++cells;
            if (record.size() < keep) {
                record.push_back(std::move(field));
            } else if (beyond) {
                ++beyond->cells;
                double v = 0;
                beyond->filled += filled;
                beyond->numbers += parseNumber(field, v);
            }
            field.clear();
        };
        bool quoted = false;
        bool any = false;
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (quoted) {
                if (c == '"' && at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                    field += '"';
                    ++at_;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field += c;
                }
                continue;
            }
            if (c == '"') {
                quoted = true;
                any = true;
            } else if (c == separator_) {
                done();
                any = true;
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n')
                    ++at_;
                ++at_;
                done();
                return Record;
            } else {
                field += c;
                any = true;
            }
        }
        if (quoted)
            return OpenQuote;
        if (!any)
            return End;
        done();
        return Record;
    }

private:
    std::string_view text_;
    char separator_;
    size_t at_ = 0;
};

} // namespace

bool SplitCsv(const std::string& text, std::vector<std::vector<std::string>>& records, char separator)
{
    records.clear();
    CsvSplitter splitter(text, separator);
    std::vector<std::string> record;
    for (;;)
        switch (splitter.next(record)) {
        case CsvSplitter::Record:
            records.push_back(record);
            break;
        case CsvSplitter::End:
            return true;
        case CsvSplitter::OpenQuote:
            return false;
        }
}

namespace {

// The count cell of column k of a row (k as in SummaryColumns()): the targets and the counts of
// t1..t6 and the unclassified; nullptr for the other columns.
CountCell* summaryCount(SummaryRow& r, size_t k)
{
    if (k == 2)
        return &r.targets;
    if (k >= 3 && k < 10)
        return &r.counts[k - 3];
    return nullptr;
}

// The text cell of column k of a row (k as in SummaryColumns()); nullptr for a count column. The
// columns of earlier versions come first, in their order, so that tables read by position keep
// working; the error, last there too, stays last.
std::string* summaryCell(SummaryRow& r, size_t k)
{
    static const std::array<std::string SummaryRow::*, 2> head = {&SummaryRow::file, &SummaryRow::method};
    static const std::array<std::string SummaryRow::*, 11> tail = {
        &SummaryRow::positive,      &SummaryRow::score,    &SummaryRow::countedTwice, &SummaryRow::name,
        &SummaryRow::width,         &SummaryRow::height,   &SummaryRow::diameter,     &SummaryRow::targetsSource,
        &SummaryRow::methodSetup,   &SummaryRow::version,  &SummaryRow::error};
    if (k < 2)
        return &(r.*head[k]);
    if (k < 10)
        return nullptr;
    if (k < 16)
        return &r.percentages[k - 10];
    if (k - 16 < tail.size())
        return &(r.*tail[k - 16]);
    const size_t stains = SummaryStainColumns().size();
    if (k < kSummaryBaseColumns + stains) {
        r.stain.resize(stains);
        return &r.stain[k - kSummaryBaseColumns];
    }
    const size_t calibrations = SummaryCalibrationColumns().size();
    if (k < kSummaryBaseColumns + stains + calibrations) {
        r.calibration.resize(calibrations);
        return &r.calibration[k - kSummaryBaseColumns - stains];
    }
    if (k == kSummaryBaseColumns + stains + calibrations)
        return &r.setupSha256;
    return nullptr;
}

// "0 (-49)", as the result file and earlier tables show a count with targets counted twice (a
// negative difference) or not at all (a positive one): the count, and the counts beyond one per
// target.
void splitUnclassified(const std::string& cell, std::string& count, std::string& countedTwice)
{
    const size_t open = cell.find(" (");
    if (open == std::string::npos || cell.empty() || cell.back() != ')') {
        count = cell;
        countedTwice = cell.empty() ? std::string() : "0";
        return;
    }
    count = cell.substr(0, open);
    const std::string difference = cell.substr(open + 2, cell.size() - open - 3);
    countedTwice = !difference.empty() && difference.front() == '-' ? difference.substr(1) : "0";
}

} // namespace

std::string CountCellText(const CountCell& count) { return count ? intText(*count) : std::string(); }

bool ParseCountCell(const std::string& text, CountCell& count)
{
    count.reset();
    if (text.empty())
        return true;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Written as intText writes it: no "+", no blanks, no leading zeros but for 0 itself.
    const char* digits = *begin == '-' ? begin + 1 : begin;
    if (digits == end || (*digits == '0' && end - digits > 1) || (*digits == '0' && digits != begin))
        return false;
    long long value = 0;
    const auto [at, status] = std::from_chars(begin, end, value);
    if (status != std::errc() || at != end)
        return false;
    count = value;
    return true;
}

const std::vector<std::string>& SummaryColumns()
{
    static const std::vector<std::string> names = {
        "file", "method", "targets", "t1", "t2", "t3", "t4", "t5", "t6", "unclassified", "p1", "p2", "p3", "p4",
        "p5", "p6", "positive", "score", "counted_twice", "name", "width", "height", "diameter", "targets_source",
        "method_setup", "version", "error"};
    static const std::vector<std::string> all = [] {
        std::vector<std::string> columns = names;
        columns.insert(columns.end(), SummaryStainColumns().begin(), SummaryStainColumns().end());
        columns.insert(columns.end(), SummaryCalibrationColumns().begin(), SummaryCalibrationColumns().end());
        columns.insert(columns.end(), SummaryTailColumns().begin(), SummaryTailColumns().end());
        return columns;
    }();
    static_assert(kSummaryBaseColumns == 27);
    return all;
}

const std::vector<std::string>& SummaryTailColumns()
{
    static const std::vector<std::string> names = {"setup_sha256"};
    return names;
}

std::vector<size_t> SummaryShownColumns(bool stains, bool calibration)
{
    std::vector<size_t> shown;
    const size_t stainEnd = kSummaryBaseColumns + SummaryStainColumns().size();
    const size_t calibrationEnd = stainEnd + SummaryCalibrationColumns().size();
    for (size_t k = 0; k < SummaryColumns().size(); ++k)
        if (k < kSummaryBaseColumns || k >= calibrationEnd || (stains && k < stainEnd) || (calibration && k >= stainEnd))
            shown.push_back(k);
    return shown;
}

bool SummaryTextColumn(const std::string& column)
{
    static const std::vector<std::string> text = {"file",    "method",    "name",        "targets_source",
                                                  "method_setup", "version", "error", "stain_set",
                                                  "compartment",  "setup_sha256"};
    return std::find(text.begin(), text.end(), column) != text.end();
}

std::vector<std::string> SummaryCells(const SummaryRow& row)
{
    const std::vector<std::string>& columns = SummaryColumns();
    SummaryRow r = row;
    std::vector<std::string> cells;
    cells.reserve(columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        if (const CountCell* count = summaryCount(r, k)) {
            cells.push_back(CountCellText(*count));
            continue;
        }
        const std::string& cell = *summaryCell(r, k);
        cells.push_back(SummaryTextColumn(columns[k]) ? FileNameCell(cell) : cell);
    }
    return cells;
}

bool HasStainCells(const SummaryRow& row)
{
    return std::any_of(row.stain.begin(), row.stain.end(), [](const std::string& cell) { return !cell.empty(); });
}

bool HasCalibrationCells(const SummaryRow& row)
{
    return std::any_of(row.calibration.begin(), row.calibration.end(),
                       [](const std::string& cell) { return !cell.empty(); });
}

std::vector<std::string> SummaryColumnsOf(bool stains, bool calibration)
{
    std::vector<std::string> columns;
    for (const size_t k : SummaryShownColumns(stains, calibration))
        columns.push_back(SummaryColumns()[k]);
    return columns;
}

std::string SummaryCsv(const std::vector<SummaryRow>& rows)
{
    const bool stains = std::any_of(rows.begin(), rows.end(), HasStainCells);
    const bool calibration = std::any_of(rows.begin(), rows.end(), HasCalibrationCells);
    const std::vector<size_t> columns = SummaryShownColumns(stains, calibration);
    std::string csv;
    for (size_t k = 0; k < columns.size(); ++k)
        csv += (k ? "," : "") + SummaryColumns()[columns[k]];
    csv += "\r\n";
    for (const SummaryRow& r : rows) {
        const std::vector<std::string> cells = SummaryCells(r);
        for (size_t k = 0; k < columns.size(); ++k)
            csv += (k ? "," : "") + CsvField(cells[columns[k]]);
        csv += "\r\n";
    }
    return csv;
}

bool ParseSummaryCsv(const std::string& text, std::vector<SummaryRow>& rows)
{
    rows.clear();
    std::vector<std::vector<std::string>> records;
    if (!SplitCsv(text, records) || records.empty())
        return false;
    const std::vector<std::string>& columns = SummaryColumns();
    // Every column must be one of ours, and those of the first version must all be there.
    std::vector<size_t> where;
    for (const std::string& name : records.front()) {
        const auto it = std::find(columns.begin(), columns.end(), name);
        if (it == columns.end() || std::find(where.begin(), where.end(), it - columns.begin()) != where.end())
            return false;
        where.push_back(static_cast<size_t>(it - columns.begin()));
    }
    for (size_t k = 0; k < 19; ++k) {
        const size_t column = k < 18 ? k : kSummaryBaseColumns - 1;
        if (std::find(where.begin(), where.end(), column) == where.end())
            return false;
    }
    const bool hasCountedTwice = std::find(records.front().begin(), records.front().end(), "counted_twice") !=
                                 records.front().end();
    const bool hasName = std::find(records.front().begin(), records.front().end(), "name") != records.front().end();
    for (size_t k = 1; k < records.size(); ++k) {
        const std::vector<std::string>& f = records[k];
        if (f.size() != where.size())
            return false;
        SummaryRow row;
        std::string unclassified;
        for (size_t i = 0; i < f.size(); ++i) {
            if (where[i] == 9) // the unclassified count, split below when it holds a difference
                unclassified = f[i];
            else if (CountCell* count = summaryCount(row, where[i])) {
                if (!ParseCountCell(f[i], *count))
                    return false;
            } else
                *summaryCell(row, where[i]) = f[i];
        }
        for (std::string* cell :
             {&row.file, &row.name, &row.methodSetup, &row.targetsSource, &row.method, &row.version, &row.error,
              &row.setupSha256})
            *cell = FileNameOfCell(*cell);
        if (row.stain.size() > 1)
            for (size_t c = 0; c < 2; ++c)
                row.stain[c] = FileNameOfCell(row.stain[c]);
        if (!hasCountedTwice)
            splitUnclassified(std::string(unclassified), unclassified, row.countedTwice);
        if (!ParseCountCell(unclassified, row.counts[6]))
            return false;
        if (!hasName)
            row.name = PictureStem(row.file);
        rows.push_back(std::move(row));
    }
    return true;
}

void MergeSummaryRow(std::vector<SummaryRow>& rows, const SummaryRow& row)
{
    for (SummaryRow& r : rows)
        if (r.file == row.file) {
            r = row;
            return;
        }
    rows.push_back(row);
}

std::string OutputNamesCsv(const std::vector<OutputName>& names)
{
    std::string csv = "name,file\r\n";
    for (const OutputName& n : names)
        csv += CsvField(FileNameCell(n.name)) + "," + CsvField(FileNameCell(n.file)) + "\r\n";
    return csv;
}

bool ParseOutputNamesCsv(const std::string& text, std::vector<OutputName>& names)
{
    names.clear();
    std::vector<std::vector<std::string>> records;
    if (!SplitCsv(text, records) || records.empty() || records.front() != std::vector<std::string>{"name", "file"})
        return false;
    for (size_t k = 1; k < records.size(); ++k) {
        if (records[k].size() != 2)
            return false;
        names.push_back({FileNameOfCell(records[k][0]), FileNameOfCell(records[k][1])});
    }
    return true;
}

void FillSummaryNumbers(const CountNumbers& numbers, SummaryRow& row)
{
    if (!numbers.sorted) {
        // Nothing sorted: every colour-type column stays empty.
        row.targets = numbers.targets;
        return;
    }
    for (size_t i = 0; i < 6; ++i)
        row.counts[i] = numbers.shown[i] ? CountCell(numbers.counts[i]) : std::nullopt;
    row.counts[6] = numbers.unclassified;
    row.countedTwice = intText(numbers.countedTwice);
    row.targets = numbers.targets;
    for (size_t i = 0; i < 6; ++i)
        row.percentages[i] = formatSingle(numbers.percentages[i]);
    row.positive = intText(numbers.positive);
    row.score = intText(numbers.score);
}

namespace {

std::string trimmedLower(std::string text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.erase(text.begin());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Point tables of image tools give centres in microns under these names ("\xC2\xB5" is the micro
// sign, which some tools write as the Greek mu).
const char* const kMicronXNames[] = {"centroid x \xC2\xB5m", "centroid x \xCE\xBCm", "centroid x um", nullptr};
const char* const kMicronYNames[] = {"centroid y \xC2\xB5m", "centroid y \xCE\xBCm", "centroid y um", nullptr};

// The column of a header cell named for the x or the y of a centre in pixels, or -1.
int centreColumn(const std::vector<std::string>& header, const char* const* names)
{
    for (size_t k = 0; k < header.size(); ++k)
        for (const char* const* n = names; *n; ++n)
            if (trimmedLower(header[k]) == *n)
                return static_cast<int>(k);
    return -1;
}

} // namespace

namespace {

// What a text that is no UTF-8 (nor ASCII) is, from the NUL bytes of its start; empty when it is
// none of these.
std::string wideEncoding(std::string_view text)
{
    const auto at = [&](size_t k) { return k < text.size() ? text[k] : '\x01'; };
    // UTF-32 first: its little-endian byte order mark begins as UTF-16's does.
    if (text.compare(0, 4, std::string_view("\xFF\xFE\0\0", 4)) == 0 ||
        text.compare(0, 4, std::string_view("\0\0\xFE\xFF", 4)) == 0 ||
        (text.size() >= 4 && ((at(1) == 0 && at(2) == 0 && at(3) == 0) || (at(0) == 0 && at(1) == 0 && at(2) == 0))))
        return "UTF-32";
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0 ||
        (text.size() >= 2 && (at(0) == 0 || at(1) == 0)))
        return "UTF-16";
    return {};
}

// The most centres a table text can give: one a line with a digit and a separator.
size_t mostCentres(std::string_view text, char separator)
{
    size_t lines = 0;
    bool digit = false, split = false;
    for (const char c : text) {
        if (c == '\n') {
            lines += digit && split;
            digit = split = false;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == separator) {
            split = true;
        }
    }
    return lines + (digit && split);
}

// A record as a message shows it: its cells kept, and at most some 200 bytes of them.
std::string joinedRecord(const std::vector<std::string>& record, char separator, bool more = false)
{
    std::string line;
    for (size_t k = 0; k < record.size() && line.size() <= 200; ++k)
        line += (k ? std::string(1, separator) : std::string()) + record[k];
    if (line.size() > 200) {
        line.resize(200);
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
            line.pop_back(); // not inside a character
        if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0)
            line.pop_back();
        more = true;
    }
    return more ? line + " ..." : line;
}

// The most cells of a header line that are looked at for the names of the columns.
constexpr size_t kMostHeaderCells = 65536;

} // namespace

bool ParseTargetCentres(const std::string& given, std::vector<TargetCentre>& centres, std::string& error,
                        double micronsPerPixel)
{
    TargetsFileContext context;
    context.micronsPerPixel = micronsPerPixel;
    return ParseTargetCentres(given, centres, error, context);
}

bool CellNamesPicture(const std::string& given, const std::string& path)
{
    std::string cell = FileNameOfCell(given);
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t'))
        cell.erase(cell.begin());
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t' || cell.back() == '\r'))
        cell.pop_back();
    // A cell may hold a path, written with either separator.
    if (const size_t slash = cell.find_last_of("/\\"); slash != std::string::npos)
        cell.erase(0, slash + 1);
    const size_t slash = path.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string stem = PictureStem(path);
    const auto names = [&](const std::string& name) {
        return !name.empty() && (cell == name || cell.rfind(name + " - ", 0) == 0);
    };
    // A picture converted to another format (scan.tif analysed as scan.png) keeps its stem.
    return names(fileName) || names(stem) || (!stem.empty() && PictureStem(cell) == stem);
}

namespace {

// CellProfiler's image table: each ImageNumber with the files of its FileName_* columns.
std::map<std::string, std::vector<std::string>> imageFilesOf(const std::string& imageTable)
{
    std::map<std::string, std::vector<std::string>> files;
    std::vector<std::vector<std::string>> records;
    if (imageTable.empty() || !SplitCsv(imageTable, records) || records.empty())
        return files;
    size_t numberAt = SIZE_MAX;
    std::vector<size_t> nameAt;
    for (size_t k = 0; k < records[0].size(); ++k) {
        const std::string name = trimmedLower(records[0][k]);
        if (name == "imagenumber")
            numberAt = k;
        else if (name.rfind("filename_", 0) == 0)
            nameAt.push_back(k);
    }
    if (numberAt == SIZE_MAX)
        return files;
    for (size_t r = 1; r < records.size(); ++r) {
        if (records[r].size() <= numberAt)
            continue;
        std::vector<std::string>& names = files[trimmedLower(records[r][numberAt])];
        for (const size_t k : nameAt)
            if (k < records[r].size() && !records[r][k].empty())
                names.push_back(records[r][k]);
    }
    return files;
}

} // namespace

bool ParseTargetCentres(const std::string& given, std::vector<TargetCentre>& centres, std::string& error,
                        TargetsFileContext& context)
{
    centres.clear();
    context.notes.clear();
    context.classes.clear();
    context.pictureColumn.clear();
    context.namedPictures.clear();
    const double micronsPerPixel = context.micronsPerPixel;
    if (given.size() > kMaxTargetsFileBytes) {
        error = "the targets file is " + std::to_string(given.size()) + " bytes long, more than the " +
                std::to_string(kMaxTargetsFileBytes / (1024 * 1024)) + " MB a targets file may have";
        return false;
    }
    // Spreadsheets also save "Unicode text", in UTF-16 (and some tools UTF-32): bytes of 0 between
    // the characters, and no line would give its numbers.
    if (const size_t nul = given.find('\0'); nul != std::string::npos) {
        const std::string wide = wideEncoding(given);
        error = !wide.empty() ? "the targets file is written in " + wide +
                                    (wide == "UTF-16" ? " (\"Unicode text\")" : "") +
                                    "; save it as CSV in UTF-8 or plain text"
                              : "the targets file holds a NUL byte (at byte " + std::to_string(nul) +
                                    "), so it is no text file";
        return false;
    }
    // Spreadsheets save "CSV UTF-8" with a byte order mark before the first header.
    std::string_view text = given;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.remove_prefix(3);
    // GeoJSON, as QuPath and this program's --export geojson write it.
    if (const size_t first = text.find_first_not_of(" \t\r\n");
        first != std::string::npos && (text[first] == '{' || text[first] == '['))
        return GeoJsonCentres(text, centres, error, &context);
    // A tab in the first line that is not blank makes it a tab-separated export.
    char separator = ',';
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            if (line.find('\t') != std::string::npos)
                separator = '\t';
            break;
        }
        start = end + 1;
    }
    // The centres are kept, each line's record only while it is read.
    centres.reserve(mostCentres(text, separator));
    CsvSplitter records(text, separator);
    std::vector<std::string> record;
    CsvSplitter::Beyond beyond;
    size_t xColumn = 0, yColumn = 1;
    size_t headerCells = 0; // the cells a header named; 0: no header naming the columns
    double scale = 1;       // picture pixels per unit of the table
    double shift = 0;       // taken off after scaling: 0.5 for positions from the picture's corner
    // A table of many pictures: the column naming each row's picture, by its name or by
    // CellProfiler's ImageNumber.
    size_t pictureAt = SIZE_MAX;
    bool byNumber = false;
    std::map<std::string, std::vector<std::string>> imageFiles;
    std::string firstNumber; // of a table by ImageNumber without its image table
    std::set<std::string> named;
    bool first = true;
    int lineNumber = 0;
    const auto refuse = [&](const std::string& why) {
        centres.clear();
        centres.shrink_to_fit();
        error = why;
        return false;
    };
    for (;;) {
        // Of a line only the cells that may matter are kept: all of a header's (up to a limit),
        // those up to the centre's columns or its header's length of the others.
        const size_t keep =
            first ? kMostHeaderCells : std::max({xColumn, yColumn, pictureAt == SIZE_MAX ? 0 : pictureAt}) + 1;
        const CsvSplitter::Result result = records.next(record, keep, &beyond);
        if (result == CsvSplitter::End)
            break;
        if (result == CsvSplitter::OpenQuote)
            return refuse("a quote of the targets file is never closed");
        ++lineNumber;
        if (beyond.filled == 0 &&
            std::all_of(record.begin(), record.end(),
                        [](const std::string& f) { return f.find_first_not_of(" \t\r") == std::string::npos; }))
            continue;
        double x = 0, y = 0;
        const bool ok = record.size() > std::max(xColumn, yColumn) && parseNumber(record[xColumn], x) &&
                        parseNumber(record[yColumn], y);
        // A first line without a number in any cell is the header; one with a number is a line of
        // centres, however it is mistyped.
        const bool header = first && !ok && beyond.numbers == 0 &&
                            std::none_of(record.begin(), record.end(), [](const std::string& f) {
                                double v = 0;
                                return parseNumber(f, v);
                            });
        first = false;
        if (header) {
            // It names the columns, or it is two columns taken as x and y. QuPath counts from the
            // picture's corner; the others count pixels.
            static const struct {
                const char* x;
                const char* y;
                double shift;
            } pairs[] = {{"x", "y", 0},
                         {"centroid x px", "centroid y px", 0.5},
                         {"location_center_x", "location_center_y", 0},
                         {"axis-1", "axis-0", 0}};
            bool found = false;
            for (const auto& p : pairs) {
                const char* const xNames[] = {p.x, nullptr};
                const char* const yNames[] = {p.y, nullptr};
                const int xAt = centreColumn(record, xNames), yAt = centreColumn(record, yNames);
                if (xAt >= 0 && yAt >= 0) {
                    xColumn = static_cast<size_t>(xAt);
                    yColumn = static_cast<size_t>(yAt);
                    shift = p.shift;
                    found = true;
                    break;
                }
            }
            const int xMicrons = centreColumn(record, kMicronXNames), yMicrons = centreColumn(record, kMicronYNames);
            if (!found && xMicrons >= 0 && yMicrons >= 0) {
                if (!(micronsPerPixel > 0) || !std::isfinite(micronsPerPixel))
                    return refuse("the targets file gives the centres in microns (Centroid X \xC2\xB5m); the picture's "
                                  "pixel size in microns is needed to place them");
                xColumn = static_cast<size_t>(xMicrons);
                yColumn = static_cast<size_t>(yMicrons);
                scale = 1 / micronsPerPixel;
                shift = 0.5;
                found = true;
            }
            if (found) {
                headerCells = record.size() + beyond.cells;
                // The column that names each row's picture.
                for (size_t k = 0; k < record.size() && pictureAt == SIZE_MAX; ++k)
                    if (trimmedLower(record[k]) == "image")
                        pictureAt = k;
                for (size_t k = 0; k < record.size() && pictureAt == SIZE_MAX; ++k)
                    if (trimmedLower(record[k]).rfind("filename_", 0) == 0)
                        pictureAt = k;
                for (size_t k = 0; k < record.size() && pictureAt == SIZE_MAX; ++k)
                    if (trimmedLower(record[k]) == "imagenumber") {
                        pictureAt = k;
                        byNumber = true;
                        imageFiles = imageFilesOf(context.imageTable);
                    }
                if (pictureAt != SIZE_MAX)
                    context.pictureColumn = record[pictureAt];
                continue;
            }
            if (record.size() == 2 && beyond.cells == 0)
                continue;
            return refuse("the header of the targets file names no x and y columns (x and y, Centroid X px and "
                          "Centroid Y px, Centroid X \xC2\xB5m and Centroid Y \xC2\xB5m, or Location_Center_X and "
                          "Location_Center_Y)");
        }
        if (!ok)
            return refuse("line " + std::to_string(lineNumber) + " of the targets file gives no x and y: " +
                          joinedRecord(record, separator, beyond.cells > 0));
        if (headerCells > 0) {
            // A line longer than its header does not say which of its cells are the centre's.
            if (beyond.filledEnd > headerCells)
                return refuse("line " + std::to_string(lineNumber) + " of the targets file has " +
                              std::to_string(record.size() + beyond.cells) + " cells, more than the " +
                              std::to_string(headerCells) + " its header names: " +
                              joinedRecord(record, separator, true));
        } else {
            // Without a header a line gives x and y, and no more numbers: "10,5,20,5" is two
            // centres' worth, or two numbers written with decimal commas, and neither is one centre.
            const size_t numbers = beyond.numbers + static_cast<size_t>(std::count_if(
                                                        record.begin(), record.end(), [](const std::string& f) {
                                                            double v = 0;
                                                            return parseNumber(f, v);
                                                        }));
            if (numbers > 2)
                return refuse("line " + std::to_string(lineNumber) + " of the targets file gives " +
                              std::to_string(numbers) + " numbers, not an x and a y" +
                              (separator == ',' ? " (numbers take a decimal point, not a comma)" : "") + ": " +
                              joinedRecord(record, separator, beyond.cells > 0));
        }
        if (pictureAt != SIZE_MAX) {
            const std::string cell = pictureAt < record.size() ? record[pictureAt] : std::string();
            std::vector<std::string> pictures;
            if (!byNumber) {
                pictures.push_back(cell);
            } else if (!context.imageTable.empty()) {
                if (const auto it = imageFiles.find(trimmedLower(cell)); it != imageFiles.end())
                    pictures = it->second;
            } else {
                // Without its image table a table of one ImageNumber is one picture's; the
                // numbers of many say nothing of which picture is which.
                if (firstNumber.empty())
                    firstNumber = trimmedLower(cell);
                else if (trimmedLower(cell) != firstNumber)
                    return refuse("the targets file gives the rows of several pictures by their " + context.pictureColumn +
                                  " (line " + std::to_string(lineNumber) +
                                  "), and no image table (CellProfiler's Image.csv) beside it says which picture "
                                  "each number is");
            }
            for (const std::string& p : pictures)
                if (named.size() < 100000)
                    named.insert(p);
            if (!context.picture.empty() && (!byNumber || !context.imageTable.empty()) &&
                std::none_of(pictures.begin(), pictures.end(),
                             [&](const std::string& p) { return CellNamesPicture(p, context.picture); }))
                continue;
        }
        centres.push_back({x * scale - shift, y * scale - shift, lineNumber});
    }
    context.namedPictures.assign(named.begin(), named.end());
    if (centres.empty() && !context.picture.empty() && pictureAt != SIZE_MAX && (!byNumber || !context.imageTable.empty())) {
        const size_t slash = context.picture.find_last_of('/');
        return refuse("no row of the targets file names the picture " +
                      (slash == std::string::npos ? context.picture : context.picture.substr(slash + 1)) +
                      " in its column " + context.pictureColumn);
    }
    centres.shrink_to_fit();
    return true;
}

bool TargetCentresInMicrons(const std::string& text)
{
    const size_t end = text.find('\n');
    const std::string first = trimmedLower(text.substr(0, end));
    for (const char* const* n = kMicronXNames; *n; ++n)
        if (first.find(*n) != std::string::npos)
            return first.find("centroid x px") == std::string::npos && first.find("location_center_x") == std::string::npos;
    return false;
}

bool ReadTargetCentres(const std::string& path, std::vector<TargetCentre>& centres, std::string& error,
                       double micronsPerPixel)
{
    TargetsFileContext context;
    context.micronsPerPixel = micronsPerPixel;
    return ReadTargetCentres(path, centres, error, context);
}

namespace {

// CellProfiler writes its tables side by side, PREFIXImage.csv beside PREFIXNuclei.csv: the image
// table of the same prefix, else the only one in that folder; empty when there is none.
std::string imageTableBeside(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path file(path);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string name = file.filename().string();
    std::vector<std::string> found;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
        const std::string other = it->path().filename().string();
        if (other != name && other.size() >= 9 && other.compare(other.size() - 9, 9, "Image.csv") == 0 &&
            it->is_regular_file(failed))
            found.push_back(other);
        if (found.size() > 1000)
            break;
    }
    std::string best;
    size_t bestShared = 0;
    for (const std::string& other : found) {
        const std::string prefix = other.substr(0, other.size() - 9);
        if (name.rfind(prefix, 0) == 0 && (best.empty() || prefix.size() >= bestShared)) {
            best = other;
            bestShared = prefix.size();
        }
    }
    if (best.empty() && found.size() == 1)
        best = found[0];
    return best.empty() ? std::string() : (folder / best).string();
}

} // namespace

bool ReadTargetCentres(const std::string& path, std::vector<TargetCentre>& centres, std::string& error,
                       TargetsFileContext& context)
{
    centres.clear();
    std::string text;
    switch (ReadRegularFile(path, kMaxTargetsFileBytes, text)) {
    case FileReadStatus::Ok:
        break;
    case FileReadStatus::NotRegular:
        error = "the targets file " + path + " is not a regular file (a device, a pipe or a folder)";
        return false;
    case FileReadStatus::TooLarge:
        error = "the targets file " + path + " is larger than " + std::to_string(kMaxTargetsFileBytes / (1024 * 1024)) +
                " MB";
        return false;
    case FileReadStatus::Missing:
    case FileReadStatus::Unreadable:
        error = "cannot read the targets file " + path;
        return false;
    }
    if (context.imageTable.empty() && trimmedLower(text.substr(0, text.find('\n'))).find("imagenumber") != std::string::npos)
        if (const std::string beside = imageTableBeside(path); !beside.empty())
            ReadRegularFile(beside, kMaxTargetsFileBytes, context.imageTable);
    if (!ParseTargetCentres(text, centres, error, context)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::string OffPictureCentre(const std::vector<TargetCentre>& centres, double width, double height,
                             const std::string& file)
{
    const auto text = [](double v) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        return std::string(buffer, end);
    };
    for (const TargetCentre& c : centres) {
        if (c.x >= 0 && c.x < width && c.y >= 0 && c.y < height) // false for NaN as well
            continue;
        return (c.feature ? "feature " : "line ") + std::to_string(c.line) + " of the targets file " + file +
               " places a target at " + text(c.x) +
               "," + text(c.y) + ", off the picture of " + text(width) + " x " + text(height) +
               " pixels (x from 0 to " + text(width) + ", y from 0 to " + text(height) + ", not included)";
    }
    return {};
}

} // namespace tintara
