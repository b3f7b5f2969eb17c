#include "core/analysis/summary_rows.h"

#include <algorithm>

namespace tintara {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The columns every version of the table has: the first eighteen of today's and the error.
bool requiredColumn(const std::string& column)
{
    const std::vector<std::string>& ours = SummaryColumns();
    const auto at = std::find(ours.begin(), ours.end(), column);
    return at != ours.end() && (at - ours.begin() < 18 || column == "error");
}

bool knownColumn(const std::string& column)
{
    const std::vector<std::string>& ours = SummaryColumns();
    return std::find(ours.begin(), ours.end(), column) != ours.end();
}

// The position of the n-th column named name (0 for the first), or -1.
int columnAt(const std::vector<std::string>& columns, const std::string& name, int n)
{
    for (size_t k = 0; k < columns.size(); ++k)
        if (columns[k] == name && n-- == 0)
            return static_cast<int>(k);
    return -1;
}

// The occurrence of columns[k]'s name up to k (0 for the first column of that name).
int occurrence(const std::vector<std::string>& columns, size_t k)
{
    return static_cast<int>(std::count(columns.begin(), columns.begin() + static_cast<long>(k), columns[k]));
}

std::string joined(const std::vector<std::string>& cells)
{
    std::string line;
    for (size_t k = 0; k < cells.size(); ++k) {
        if (k)
            line += ',';
        line += CsvField(cells[k]);
    }
    return line;
}

std::string_view withoutMark(std::string_view text, bool* had = nullptr)
{
    const bool mark = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (had)
        *had = mark;
    return mark ? text.substr(kByteOrderMark.size()) : text;
}

// Walks a table: its header, then each row that is not blank, with its text as it stands.
template <class OnHeader, class OnRow>
bool scan(std::string_view text, std::string& error, const OnHeader& onHeader, const OnRow& onRow)
{
    CsvRecords records(text);
    std::vector<std::string> cells;
    std::string_view raw;
    CsvRecords::Result result = records.next(cells, raw);
    if (result == CsvRecords::End)
        return true;
    if (result == CsvRecords::OpenQuote) {
        error = "line " + std::to_string(records.line()) + " opens a quote that is never closed";
        return false;
    }
    const std::vector<std::string> header = cells;
    for (size_t k = 0; k < header.size(); ++k)
        if (knownColumn(header[k]) && occurrence(header, k) > 0) {
            error = "line 1 names the column " + header[k] + " twice";
            return false;
        }
    for (const std::string& column : SummaryColumns())
        if (requiredColumn(column) && columnAt(header, column, 0) < 0) {
            error = "line 1 is no header of a summary table of tintara-batch (it has no column " + column + ")";
            return false;
        }
    onHeader(header);
    while ((result = records.next(cells, raw)) == CsvRecords::Record) {
        if (raw.empty())
            continue;
        if (cells.size() != header.size()) {
            error = "line " + std::to_string(records.line()) + " has " + std::to_string(cells.size()) +
                    (cells.size() == 1 ? " cell" : " cells") + " where the header names " +
                    std::to_string(header.size()) + " columns";
            return false;
        }
        onRow(raw, cells);
    }
    if (result == CsvRecords::OpenQuote) {
        error = "line " + std::to_string(records.line()) + " opens a quote that is never closed";
        return false;
    }
    return true;
}

} // namespace

CsvRecords::Result CsvRecords::next(std::vector<std::string>& cells, std::string_view& raw)
{
    cells.clear();
    if (pos_ >= text_.size())
        return End;
    line_ = nextLine_;
    const size_t start = pos_;
    std::string field;
    bool quoted = false;
    size_t i = pos_;
    while (i < text_.size()) {
        if (quoted) {
            const size_t quote = text_.find('"', i);
            const size_t end = quote == std::string_view::npos ? text_.size() : quote;
            for (size_t k = i; k < end; ++k)
                if (text_[k] == '\n' || (text_[k] == '\r' && (k + 1 >= text_.size() || text_[k + 1] != '\n')))
                    ++nextLine_;
            field.append(text_.substr(i, end - i));
            if (quote == std::string_view::npos) {
                i = text_.size();
                break;
            }
            if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
                field += '"';
                i = quote + 2;
            } else {
                quoted = false;
                i = quote + 1;
            }
            continue;
        }
        const size_t special = text_.find_first_of(",\"\r\n", i);
        const size_t end = special == std::string_view::npos ? text_.size() : special;
        field.append(text_.substr(i, end - i));
        i = end;
        if (i >= text_.size() || text_[i] == '\r' || text_[i] == '\n')
            break;
        if (text_[i] == '"') {
            quoted = true;
        } else {
            cells.push_back(std::move(field));
            field.clear();
        }
        ++i;
    }
    if (quoted) {
        pos_ = text_.size();
        return OpenQuote;
    }
    cells.push_back(std::move(field));
    raw = text_.substr(start, i - start);
    if (i < text_.size()) {
        ++nextLine_;
        i += text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n' ? 2 : 1;
    }
    pos_ = i;
    return Record;
}

// A table starts with the columns every table has; the stain columns join it with the first row
// whose stains were measured, before the columns that end every row.
SummaryRows::SummaryRows(Identity identity) : identity_(std::move(identity))
{
    for (const size_t k : SummaryShownColumns(false))
        columns_.push_back(SummaryColumns()[k]);
}

bool SummaryRows::collect(std::string_view text, std::vector<std::string>& header, std::vector<Collected>& rows,
                          std::string& error) const
{
    bool needCells = false;
    int file = 0, failure = 0;
    return scan(
        text, error,
        [&](const std::vector<std::string>& h) {
            header = h;
            needCells = widened(h) != h;
            file = columnAt(header, "file", 0);
            failure = columnAt(header, "error", 0);
        },
        [&](std::string_view raw, std::vector<std::string>& cells) {
            Collected row;
            row.raw = raw;
            row.file = FileNameOfCell(cells[static_cast<size_t>(file)]);
            row.good = cells[static_cast<size_t>(failure)].empty();
            if (needCells)
                row.cells = std::move(cells);
            rows.push_back(std::move(row));
        });
}

bool SummaryRows::read(std::string_view given, std::string& error)
{
    bool mark = false;
    const std::string_view text = withoutMark(given, &mark);
    // Checked whole before anything held changes.
    std::vector<std::string> header;
    std::vector<Collected> rows;
    SummaryRows fresh(identity_);
    if (!fresh.collect(text, header, rows, error))
        return false;
    fresh.byteOrderMark_ = mark;
    if (!header.empty())
        fresh.widen(header);
    const bool same = fresh.columns_ == header;
    fresh.index_.reserve(rows.size());
    for (Collected& row : rows) {
        Line line;
        line.text = same ? std::string(row.raw) : fresh.lineOf(row.cells, header);
        line.key = identity_(row.file);
        line.good = row.good;
        fresh.lines_.push_back(std::move(line));
        // A table edited by hand may name a picture twice: both rows are kept, the first one
        // is the picture's.
        fresh.index_.emplace(fresh.lines_.back().key, fresh.lines_.size() - 1);
    }
    *this = std::move(fresh);
    return true;
}

bool SummaryRows::putTable(std::string_view given, std::string& error)
{
    size_t failed = 0;
    return putTables({given}, failed, error);
}

bool SummaryRows::putTables(const std::vector<std::string_view>& texts, size_t& failed, std::string& error)
{
    // Every table checked whole before anything held changes.
    std::vector<std::vector<std::string>> headers(texts.size());
    std::vector<std::vector<Collected>> rows(texts.size());
    for (size_t k = 0; k < texts.size(); ++k)
        if (!collect(withoutMark(texts[k]), headers[k], rows[k], error)) {
            failed = k;
            return false;
        }
    size_t total = index_.size();
    for (const std::vector<Collected>& r : rows)
        total += r.size();
    index_.reserve(total);
    for (size_t k = 0; k < texts.size(); ++k) {
        if (headers[k].empty())
            continue;
        // The cells were kept by what the held columns were when they were read; columns a
        // table before this one added are filled from the cells, or left empty.
        widen(headers[k]);
        const bool same = columns_ == headers[k];
        for (Collected& row : rows[k]) {
            if (same) {
                place(std::string(row.raw), row.file, row.good);
                continue;
            }
            if (row.cells.empty()) {
                std::string_view raw;
                CsvRecords record(row.raw);
                record.next(row.cells, raw);
            }
            place(lineOf(row.cells, headers[k]), row.file, row.good);
        }
        rows[k].clear();
    }
    return true;
}

size_t SummaryRows::put(const SummaryRow& row)
{
    // Columns a table has once a row has them stay; the rest are added only when a row needs them.
    // The stain columns held are named too, so that the pixel-size columns come after them.
    const bool stains = HasStainCells(row) || columnAt(columns_, "stain_set", 0) >= 0;
    const bool calibration = HasCalibrationCells(row);
    if (HasStainCells(row) || calibration)
        widen(SummaryColumnsOf(stains, calibration));
    return place(lineOf(SummaryCells(row), SummaryColumns()), row.file, row.error.empty());
}

bool SummaryRows::hasGoodRow(const std::string& file) const
{
    const std::string key = identity_(file);
    const auto at = index_.find(key);
    return at != index_.end() && lines_[at->second].good;
}

size_t SummaryRows::place(std::string text, const std::string& file, bool good)
{
    std::string key = identity_(file);
    const auto at = index_.find(key);
    if (at != index_.end()) {
        lines_[at->second].text = std::move(text);
        lines_[at->second].good = good;
        return at->second;
    }
    lines_.push_back({std::move(text), std::move(key), good});
    index_.emplace(lines_.back().key, lines_.size() - 1);
    return lines_.size() - 1;
}

void SummaryRows::widen(const std::vector<std::string>& read)
{
    const std::vector<std::string> wide = widened(read);
    if (wide == columns_)
        return;
    const std::vector<std::string> before = columns_;
    columns_ = wide;
    std::vector<std::string> cells;
    std::string_view raw;
    for (Line& line : lines_) {
        CsvRecords record(line.text);
        if (record.next(cells, raw) == CsvRecords::Record && cells.size() == before.size())
            line.text = lineOf(cells, before);
    }
}

std::vector<std::string> SummaryRows::widened(const std::vector<std::string>& read) const
{
    std::vector<std::string> wide = columns_;
    // Columns of the table read that are not held go after the held column they followed there.
    int after = -1; // position in wide of the last column of read found there
    for (size_t k = 0; k < read.size(); ++k) {
        const int at = columnAt(wide, read[k], occurrence(read, k));
        if (at >= 0) {
            after = at;
            continue;
        }
        wide.insert(wide.begin() + (after + 1), read[k]);
        ++after;
    }
    return wide;
}

std::string SummaryRows::lineOf(const std::vector<std::string>& cells, const std::vector<std::string>& from) const
{
    const bool hasCountedTwice = columnAt(from, "counted_twice", 0) >= 0;
    const std::vector<int>& map = mapping(from);
    std::vector<std::string> out;
    out.reserve(columns_.size());
    for (size_t k = 0; k < columns_.size(); ++k) {
        const int at = map[k];
        std::string cell = at >= 0 && static_cast<size_t>(at) < cells.size() ? cells[static_cast<size_t>(at)] : "";
        if (at < 0 && columns_[k] == "name") {
            const int file = columnAt(from, "file", 0);
            if (file >= 0)
                cell = FileNameCell(PictureStem(FileNameOfCell(cells[static_cast<size_t>(file)])));
        }
        // Earlier versions wrote the counts beyond one per target into the unclassified cell.
        if (!hasCountedTwice && (columns_[k] == "unclassified" || columns_[k] == "counted_twice")) {
            const int unclassified = columnAt(from, "unclassified", 0);
            const std::string given = unclassified >= 0 ? cells[static_cast<size_t>(unclassified)] : "";
            const size_t open = given.find(" (");
            if (open == std::string::npos || given.empty() || given.back() != ')') {
                cell = columns_[k] == "unclassified" ? given : (given.empty() ? "" : "0");
            } else if (columns_[k] == "unclassified") {
                cell = given.substr(0, open);
            } else {
                const std::string difference = given.substr(open + 2, given.size() - open - 3);
                cell = !difference.empty() && difference.front() == '-' ? difference.substr(1) : "0";
            }
        }
        out.push_back(std::move(cell));
    }
    return joined(out);
}

const std::vector<int>& SummaryRows::mapping(const std::vector<std::string>& from) const
{
    if (mappedFrom_ != from || mappedTo_ != columns_) {
        mapping_.clear();
        for (size_t k = 0; k < columns_.size(); ++k)
            mapping_.push_back(columnAt(from, columns_[k], occurrence(columns_, k)));
        mappedFrom_ = from;
        mappedTo_ = columns_;
    }
    return mapping_;
}

std::string SummaryRows::headerLine() const { return joined(columns_); }

std::string SummaryRows::text() const
{
    size_t size = kByteOrderMark.size() + 2;
    const std::string header = headerLine();
    size += header.size();
    for (const Line& line : lines_)
        size += line.text.size() + 2;
    std::string text;
    text.reserve(size);
    if (byteOrderMark_)
        text += kByteOrderMark;
    text += header;
    text += "\r\n";
    for (const Line& line : lines_) {
        text += line.text;
        text += "\r\n";
    }
    return text;
}

} // namespace tintara
