#include "core/analysis/summary_json.h"

#include "core/base/file_name_text.h"

#include <algorithm>
#include <cctype>

namespace tintara {

namespace {

// JSON text is UTF-8: a file name that is not (a Latin-1 name) is written as FileNameText reads it.
std::string jsonString(const std::string& given)
{
    const std::string text = FileNameText(given);
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c; // UTF-8 passes as it is
            }
        }
    }
    return out + "\"";
}

bool digits(const std::string& text, size_t& at)
{
    const size_t from = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    return at > from;
}

// Whether a cell is written as JSON writes a number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool jsonNumber(const std::string& text)
{
    size_t at = 0;
    if (at < text.size() && text[at] == '-')
        ++at;
    const size_t first = at;
    if (!digits(text, at) || (text[first] == '0' && at - first > 1))
        return false;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits(text, at))
            return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (!digits(text, at))
            return false;
    }
    return at == text.size();
}

} // namespace

std::string SummaryJsonLine(const SummaryRow& row)
{
    const std::vector<std::string>& columns = SummaryColumns();
    const std::vector<std::string> cells = SummaryCells(row);
        std::string line = "{";
    bool first = true;
    for (const size_t k : SummaryShownColumns(HasStainCells(row), HasCalibrationCells(row))) {
        if (!first)
            line += ",";
        first = false;
        line += jsonString(columns[k]) + ":";
        const std::string& cell = cells[k];
        if (SummaryTextColumn(columns[k]))
            line += jsonString(FileNameOfCell(cell));
        else if (cell.empty())
            line += "null";
        else if (jsonNumber(cell))
            line += cell;
        else
            line += jsonString(cell); // never written so by the tool; kept rather than lost
    }
    return line + "}\n";
}

} // namespace tintara
