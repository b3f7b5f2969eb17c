/*
 * Assigns each picture of a run to a case, either from rows of a file,case table or from the first
 * capture group of a regular expression run over each picture's file name. ParseCasesCsv turns the
 * table text into CaseRow values. AssignCasesByTable matches those rows to pictures and rejects
 * conflicts, uncovered pictures and empty cases. AssignCasesByPattern checks the pattern with
 * CheckCasePattern before matching. Both assigners first reset the assignment and then fill it
 * through caseIndex. As a result, cases are listed in the order of each case's first picture, and
 * caseOf[k] is an index into cases.
 */
#include "core/scores/case_assignment.h"

#include "core/base/numbers.h"
#include "core/scores/small_csv.h"

#include <algorithm>
#include <map>
#include <regex>

namespace tintara {

namespace {

// Takes the text after the last forward or back slash, so "a/b\c.tif" gives "c.tif"; a path with
// neither slash is returned whole.
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool hasFolder(const std::string& path) { return path.find_first_of("/\\") != std::string::npos; }

// Lowercases ASCII letters only, independent of locale; it is used only to recognise the header
// row.
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Finds the name by a linear search and appends it when new. Cases therefore get indices in the
// order they are first met.
size_t caseIndex(CaseAssignment& a, const std::string& name)
{
    const auto at = std::find(a.cases.begin(), a.cases.end(), name);
    if (at != a.cases.end())
        return static_cast<size_t>(at - a.cases.begin());
    a.cases.push_back(name);
    return a.cases.size() - 1;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

} // namespace

bool ParseCasesCsv(std::string_view text, std::vector<CaseRow>& rows, std::string& error)
{
    rows.clear();
    std::vector<CsvRecord> records;
    // The separator (comma or tab) is chosen from the text itself.
    if (!ReadCsvRecords(text, CsvSeparatorOf(text), records, error))
        return false;
    for (size_t k = 0; k < records.size(); ++k) {
        const CsvRecord& r = records[k];
        const std::string line = intText(static_cast<long long>(r.line));
        if (r.cells.size() != 2) {
            error = "Line " + line + " of the case list has " + intText(static_cast<long long>(r.cells.size())) +
                    (r.cells.size() == 1 ? " cell" : " cells") + "; each row gives a file and its case.";
            return false;
        }
        CaseRow row{TrimmedCell(r.cells[0]), TrimmedCell(r.cells[1]), r.line};
        // Only the first record may be the header, compared after trimming and without regard to
        // case, so "File,Case" is skipped. The same text on a later line is taken as a row for a
        // file named "file".
        if (k == 0 && lower(row.file) == "file" && lower(row.caseName) == "case")
            continue;
        if (row.file.empty() || row.caseName.empty()) {
            error = "Line " + line + " of the case list has an empty " + (row.file.empty() ? "file." : "case.");
            return false;
        }
        rows.push_back(std::move(row));
    }
    // A table holding only the header ends here too.
    if (rows.empty()) {
        error = "The case list names no picture.";
        return false;
    }
    return true;
}

bool AssignCasesByTable(const std::vector<std::string>& pictures, const std::vector<CaseRow>& rows,
                        CaseAssignment& assignment, std::string& error)
{
    assignment = {};
    // byPath is keyed by the exact picture text, byName by the bare file name. Both hold lists,
    // because pictures in two folders can share a name, and a bare-name row then assigns all of
    // them.
    std::map<std::string, std::vector<size_t>> byPath, byName;
    for (size_t k = 0; k < pictures.size(); ++k) {
        byPath[pictures[k]].push_back(k);
        byName[fileNameOf(pictures[k])].push_back(k);
    }
    std::vector<const CaseRow*> rowOf(pictures.size(), nullptr);
    std::vector<std::string> order; // cases in the table's order
    // A case is marked held once any of its rows matches a picture; order keeps the table's order
    // so the first empty case is the one reported.
    std::map<std::string, bool> held;
    for (const CaseRow& row : rows) {
        if (!held.count(row.caseName)) {
            held[row.caseName] = false;
            order.push_back(row.caseName);
        }
        const std::vector<size_t>* matched = nullptr;
        // An exact path match wins. A row with a folder that is not an exact path matches nothing,
        // and a row matching no picture is skipped without error.
        if (const auto f = byPath.find(row.file); f != byPath.end())
            matched = &f->second;
        else if (const auto n = byName.find(row.file); n != byName.end() && !hasFolder(row.file))
            matched = &n->second;
        if (!matched)
            continue;
        for (size_t k : *matched) {
            // A picture named twice with the same case is accepted, and rowOf then points at the
            // later row.
            if (rowOf[k] && rowOf[k]->caseName != row.caseName) {
                error = "The picture " + pictures[k] + " is put in case " + quoted(rowOf[k]->caseName) + " (line " +
                        intText(static_cast<long long>(rowOf[k]->line)) + ") and in case " + quoted(row.caseName) +
                        " (line " + intText(static_cast<long long>(row.line)) + ") of the case list.";
                return false;
            }
            rowOf[k] = &row;
            held[row.caseName] = true;
        }
    }
    for (size_t k = 0; k < pictures.size(); ++k)
        if (!rowOf[k]) {
            error = "The picture " + pictures[k] + " is in no case of the case list.";
            return false;
        }
    for (const std::string& name : order)
        if (!held[name]) {
            error = "The case " + quoted(name) + " of the case list holds none of the pictures.";
            return false;
        }
    // Cases are indexed here in picture order, not table order.
    for (size_t k = 0; k < pictures.size(); ++k)
        assignment.caseOf.push_back(caseIndex(assignment, rowOf[k]->caseName));
    return true;
}

bool CheckCasePattern(const std::string& pattern, std::string& error)
{
    if (pattern.empty()) {
        error = "The case pattern is empty.";
        return false;
    }
    if (pattern.size() > kMaxCasePatternLength) {
        error = "The case pattern is longer than " + intText(static_cast<long long>(kMaxCasePatternLength)) +
                " characters.";
        return false;
    }
    try {
        const std::regex re(pattern, std::regex::ECMAScript);
        // mark_count is the number of capture groups; without one, match[1] below would not exist.
        if (re.mark_count() == 0) {
            error = "The case pattern " + pattern +
                    " has no capture group: put the part of the file name that names the case in parentheses.";
            return false;
        }
    } catch (const std::regex_error& e) {
        error = "The case pattern " + pattern + " is no regular expression (" + e.what() + ").";
        return false;
    }
    return true;
}

bool AssignCasesByPattern(const std::vector<std::string>& pictures, const std::string& pattern,
                          CaseAssignment& assignment, std::string& error)
{
    assignment = {};
    if (!CheckCasePattern(pattern, error))
        return false;
    try {
        // The pattern compiled in CheckCasePattern, so the catch mainly covers regex_search giving
        // up.
        const std::regex re(pattern, std::regex::ECMAScript);
        for (const std::string& picture : pictures) {
            const std::string name = fileNameOf(picture);
            if (name.size() > kMaxCaseFileNameLength) {
                error = "The file name of " + picture + " is too long to match against the case pattern.";
                return false;
            }
            std::smatch match;
            // This takes the first match anywhere in the name. For example, "^(\w+)_" on
            // "S12_f3.tif" gives "S12". An optional group that did not take part, or an empty
            // group, is rejected.
            if (!std::regex_search(name, match, re) || !match[1].matched || match[1].length() == 0) {
                error = "The case pattern " + pattern + " gives no case for the picture " + picture + ".";
                return false;
            }
            assignment.caseOf.push_back(caseIndex(assignment, match[1].str()));
        }
    } catch (const std::regex_error& e) {
        // The matcher gives up on a pattern too complex for a name; a case is then not known.
        error = "The case pattern " + pattern + " could not be matched (" + e.what() + ").";
        return false;
    }
    return true;
}

} // namespace tintara
