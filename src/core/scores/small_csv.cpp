/*
 * Splits delimited text into records of cells. A quoted cell may hold separators, doubled quotes
 * and line breaks. Each record keeps the line it began on, for error messages. CsvSeparatorOf
 * picks the separator from the first line, and TrimmedCell strips spaces and tabs from both ends
 * of a cell.
 */
#include "core/scores/small_csv.h"

#include "core/base/numbers.h"

namespace tintara {

bool ReadCsvRecords(std::string_view text, char separator, std::vector<CsvRecord>& records, std::string& error)
{
    records.clear();
    // A leading UTF-8 byte order mark is dropped, so it does not join the first cell.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    size_t line = 1, pos = 0;
    while (pos < text.size()) {
        CsvRecord record;
        record.line = line;
        std::string cell;
        bool quoted = false, blank = true;
        for (;; ++pos) {
            if (pos == text.size()) {
                if (quoted) {
                    error = "A quote opened on line " + intText(static_cast<long long>(record.line)) +
                            " is never closed.";
                    return false;
                }
                break;
            }
            const char c = text[pos];
            if (quoted) {
                if (c == '"' && pos + 1 < text.size() && text[pos + 1] == '"') {
                    cell += '"';
                    ++pos;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    // Line breaks inside quotes are counted too, so later records keep their true
                    // line numbers.
                    if (c == '\n')
                        ++line;
                    cell += c;
                }
            } else if (c == '"') {
                quoted = true;
                blank = false;
            } else if (c == separator) {
                record.cells.push_back(cell);
                cell.clear();
                blank = false;
            } else if (c == '\n') {
                ++pos;
                ++line;
                break;
            } else if (c != '\r') {
                cell += c;
                if (c != ' ' && c != '\t')
                    blank = false;
            }
        }
        record.cells.push_back(cell);
        // A record is dropped only when it holds no separator, no quote and nothing but spaces or
        // tabs. A line ",," is kept as three empty cells.
        if (!blank)
            records.push_back(std::move(record));
    }
    return true;
}

char CsvSeparatorOf(std::string_view text)
{
    // A tab is chosen only when the first line holds a tab and no comma: "x\ty" reads with tabs,
    // but "x,y\tz" reads with commas.
    const std::string_view first = text.substr(0, text.find('\n'));
    return first.find('\t') != std::string_view::npos && first.find(',') == std::string_view::npos ? '\t' : ',';
}

std::string TrimmedCell(std::string_view cell)
{
    // A cell made only of spaces and tabs trims to "".
    const size_t from = cell.find_first_not_of(" \t");
    if (from == std::string_view::npos)
        return "";
    const size_t to = cell.find_last_not_of(" \t");
    return std::string(cell.substr(from, to - from + 1));
}

} // namespace tintara
