#include "core/analysis/batch_csv.h"

#include "core/program/shared_procedures.h"
#include "core/base/kept_file.h"
#include "core/base/numbers.h"

#include <charconv>
#include <cmath>

namespace tintara {

namespace {

// The lines of a result text (CR LF line ends).
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string withoutPercent(std::string s)
{
    if (!s.empty() && s.back() == '%')
        s.pop_back();
    return s;
}

// The value after the last tab of a result line.
std::string afterTab(const std::string& line)
{
    const size_t tab = line.rfind('\t');
    return tab == std::string::npos ? std::string() : line.substr(tab + 1);
}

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

std::string TargetsCsv(const std::vector<TargetRow>& rows)
{
    std::string csv = "id,x,y,colour,R,G,B,H,S,L,types\r\n";
    for (const TargetRow& r : rows) {
        csv += std::to_string(r.id) + "," + ExactNumber(r.x) + "," + ExactNumber(r.y) + "," + std::to_string(r.colour) +
               "," + std::to_string(r.R) + "," + std::to_string(r.G) + "," + std::to_string(r.B) + "," +
               ExactNumber(r.H) + "," + ExactNumber(r.S) + "," + ExactNumber(r.L) + "," + TypesText(r.types) + "\r\n";
    }
    return csv;
}

namespace {
const char* const kSummaryHeader = "file,method,targets,t1,t2,t3,t4,t5,t6,unclassified,p1,p2,p3,p4,p5,p6,positive,score,error";
constexpr size_t kSummaryFields = 19;

// The records of a CSV text: fields split at commas, quotes and doubled quotes undone, records
// ended by a line break outside quotes. False when a quote is left open.
bool splitCsv(const std::string& text, std::vector<std::vector<std::string>>& records)
{
    records.clear();
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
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
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
            any = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (quoted)
        return false;
    if (any) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return true;
}
} // namespace

std::string SummaryCsv(const std::vector<SummaryRow>& rows)
{
    std::string csv = std::string(kSummaryHeader) + "\r\n";
    for (const SummaryRow& r : rows) {
        std::string line = CsvField(FileNameCell(r.file)) + "," + CsvField(r.method) + "," + CsvField(r.targets);
        for (const std::string& c : r.counts)
            line += "," + CsvField(c);
        for (const std::string& p : r.percentages)
            line += "," + CsvField(p);
        line += "," + CsvField(r.positive) + "," + CsvField(r.score) + "," + CsvField(r.error);
        csv += line + "\r\n";
    }
    return csv;
}

bool ParseSummaryCsv(const std::string& text, std::vector<SummaryRow>& rows)
{
    rows.clear();
    std::vector<std::vector<std::string>> records;
    if (!splitCsv(text, records) || records.empty())
        return false;
    std::string header;
    for (const std::string& name : records.front())
        header += (header.empty() ? "" : ",") + name;
    if (header != kSummaryHeader)
        return false;
    for (size_t k = 1; k < records.size(); ++k) {
        const std::vector<std::string>& f = records[k];
        if (f.size() != kSummaryFields)
            return false;
        SummaryRow row;
        row.file = FileNameOfCell(f[0]);
        row.method = f[1];
        row.targets = f[2];
        for (size_t i = 0; i < 7; ++i)
            row.counts[i] = f[3 + i];
        for (size_t i = 0; i < 6; ++i)
            row.percentages[i] = f[10 + i];
        row.positive = f[16];
        row.score = f[17];
        row.error = f[18];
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

void FillSummaryRow(const PictureAnalysis& analysis, SummaryRow& row)
{
    // Read back from the texts of the result files, so the table says what they say.
    const std::vector<std::string> results = splitLines(analysis.resultsText);
    if (results.size() >= 6) {
        std::string counts = results[1].substr(std::min<size_t>(2, results[1].size()));
        std::string percentages = results[2].substr(std::min<size_t>(2, results[2].size()));
        for (size_t i = 0; i < 6; ++i) {
            const size_t tab = counts.find('\t');
            row.counts[i] = counts.substr(0, tab);
            counts = tab == std::string::npos ? std::string() : counts.substr(tab + 1);
            const size_t ptab = percentages.find('\t');
            row.percentages[i] = withoutPercent(percentages.substr(0, ptab));
            percentages = ptab == std::string::npos ? std::string() : percentages.substr(ptab + 1);
        }
        const std::string& line5 = results[4];
        const std::string marker = "      ";
        const size_t at = line5.rfind("\t");
        std::string unclassified = at == std::string::npos ? std::string() : line5.substr(at + 1);
        if (unclassified.rfind(marker, 0) == 0)
            unclassified = unclassified.substr(marker.size());
        row.counts[6] = unclassified;
        row.targets = afterTab(results[5]);
    }
    const std::vector<std::string> score = splitLines(analysis.histoscoreText);
    if (score.size() >= 2) {
        row.positive = withoutPercent(afterTab(score[0]));
        row.score = afterTab(score[1]);
    }
}

bool ParseTargetCentres(const std::string& text, std::vector<TargetCentre>& centres, std::string& error)
{
    centres.clear();
    size_t start = 0;
    int lineNumber = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (end == text.size())
                break;
            continue;
        }
        const size_t comma = line.find(',');
        double x = 0, y = 0;
        const bool ok = comma != std::string::npos && parseNumber(line.substr(0, comma), x) &&
                        parseNumber(line.substr(comma + 1), y);
        if (!ok) {
            if (centres.empty() && lineNumber == 1)
                continue; // a header line
            error = "line " + std::to_string(lineNumber) + " of the targets file is not \"x,y\": " + line;
            return false;
        }
        centres.push_back({x, y});
        if (end == text.size())
            break;
    }
    return true;
}

bool ReadTargetCentres(const std::string& path, std::vector<TargetCentre>& centres, std::string& error)
{
    centres.clear();
    std::string text;
    switch (ReadRegularFile(path, kMaxKeptFileBytes, text)) {
    case FileReadStatus::Ok:
        break;
    case FileReadStatus::NotRegular:
        error = "the targets file " + path + " is not a regular file (a device, a pipe or a folder)";
        return false;
    case FileReadStatus::TooLarge:
        error = "the targets file " + path + " is larger than " + std::to_string(kMaxKeptFileBytes / (1024 * 1024)) +
                " MB";
        return false;
    case FileReadStatus::Missing:
    case FileReadStatus::Unreadable:
        error = "cannot read the targets file " + path;
        return false;
    }
    if (!ParseTargetCentres(text, centres, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace tintara
