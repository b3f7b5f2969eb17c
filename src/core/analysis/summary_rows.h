#pragma once
// A summary table held in memory as the lines it is written with, so that a run or a merge puts
// a row in place or at the end at once, whatever the table's length, and writes the rows it did
// not touch back as they were read. Columns a user added to the table (or that a later version
// writes) are carried through; rows of earlier versions are brought to today's columns.
#include "core/analysis/batch_csv.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tintara {

// The records of a CSV text one at a time, with the line each starts on and its text as it
// stands (without the line end), so that a record can be kept byte for byte.
class CsvRecords {
public:
    explicit CsvRecords(std::string_view text) : text_(text) {}
    enum Result { Record, End, OpenQuote };
    Result next(std::vector<std::string>& cells, std::string_view& raw);
    // The line the last record started on, 1 up.
    size_t line() const { return line_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t line_ = 0, nextLine_ = 1;
};

class SummaryRows {
public:
    // The identity of a picture from the file it names (as its cell gives it, unguarded): rows of
    // the same identity are one picture's.
    using Identity = std::function<std::string(const std::string& file)>;
    explicit SummaryRows(Identity identity);

    // Reads a table (replacing what is held); an empty text is an empty table. False, with error
    // naming the line, when the text is no summary table: a header without the columns every
    // version writes or with one of them twice, a row whose cells do not match the header, a
    // quote never closed.
    bool read(std::string_view text, std::string& error);

    // Puts a row in place of the row of the same picture, or at the end; gives its place.
    size_t put(const SummaryRow& row);
    // Puts the rows of another table (read as read() reads it) in turn; false with error naming
    // the line when it is no summary table, and then nothing is put.
    bool putTable(std::string_view text, std::string& error);
    // The same for several tables in turn: nothing is put when one of them is no summary table
    // (failed is then its place among texts).
    bool putTables(const std::vector<std::string_view>& texts, size_t& failed, std::string& error);

    SummaryRows(SummaryRows&&) = default;
    SummaryRows& operator=(SummaryRows&&) = default;
    // The index points into the rows it was made with: a copy would point into another's.
    SummaryRows(const SummaryRows&) = delete;
    SummaryRows& operator=(const SummaryRows&) = delete;

    // Whether the picture of file has a row without an error.
    bool hasGoodRow(const std::string& file) const;
    size_t size() const { return lines_.size(); }
    const std::vector<std::string>& columns() const { return columns_; }

    // The whole table as it is written.
    std::string text() const;
    // The header line and the line of row k, without their line ends.
    std::string headerLine() const;
    const std::string& line(size_t k) const { return lines_[k].text; }
    // The line of a row of a table whose columns are from (its cells), in the held columns, as
    // read() and putTable() bring such a row over.
    std::string lineFrom(const std::vector<std::string>& cells, const std::vector<std::string>& from) const
    {
        return lineOf(cells, from);
    }

private:
    struct Line {
        std::string text;
        std::string key;
        bool good = false;
    };
    // The rows of a table read, checked whole: its text as it stands, the file it names, whether
    // it is good and, when its columns are not the held ones, its cells.
    struct Collected {
        std::string_view raw;
        std::string file;
        bool good = false;
        std::vector<std::string> cells;
    };
    bool collect(std::string_view text, std::vector<std::string>& header, std::vector<Collected>& rows,
                 std::string& error) const;
    // The held columns with those of a table read that are not held, as widen() makes them.
    std::vector<std::string> widened(const std::vector<std::string>& read) const;
    // Makes the held columns include those of a table read (extra ones after the column they
    // followed there), rewriting the held lines when the columns change.
    void widen(const std::vector<std::string>& read);
    // A line of cells given in the columns from, in the held columns.
    std::string lineOf(const std::vector<std::string>& cells, const std::vector<std::string>& from) const;
    size_t place(std::string text, const std::string& file, bool good);

    // Where each held column is found in the columns from (-1: not there), for the last from asked.
    const std::vector<int>& mapping(const std::vector<std::string>& from) const;

    Identity identity_;
    mutable std::vector<std::string> mappedFrom_, mappedTo_;
    mutable std::vector<int> mapping_;
    std::vector<std::string> columns_;
    std::deque<Line> lines_;
    std::unordered_map<std::string_view, size_t> index_; // views into lines_[k].key
    bool byteOrderMark_ = false;
};

} // namespace tintara
