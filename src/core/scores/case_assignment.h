#pragma once
// Which case each picture of a run belongs to, when the pictures are fields of a few cases (as
// photographed through a microscope): from a table of file,case rows (--cases FILE) or from a
// capture group of each picture's file name (--case-from REGEX). Every picture must fall into a
// case and every case named must hold a picture: a case score resting on the wrong pictures, or
// on none, would be reported as if sound.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tintara {

struct CaseAssignment {
    std::vector<std::string> cases; // in the order of their first picture
    std::vector<size_t> caseOf;     // per picture, its place in cases
};

struct CaseRow {
    std::string file;
    std::string caseName;
    size_t line = 0;
};

// The rows of a case table: "file,case" per line, the header "file,case" optional, commas or
// tabs. False with the reason (naming the line) when a row has not two cells or one is empty.
bool ParseCasesCsv(std::string_view text, std::vector<CaseRow>& rows, std::string& error);

// A row's file names a picture given as that same text or, when it has no folder, the picture of
// that file name in any folder. False with the reason for a picture in no case, a picture that
// rows put in two cases, and a case that holds none of the pictures.
bool AssignCasesByTable(const std::vector<std::string>& pictures, const std::vector<CaseRow>& rows,
                        CaseAssignment& assignment, std::string& error);

// The longest pattern taken and the longest file name matched against one: the standard
// library's matcher recurses per character, so both are bounded.
inline constexpr size_t kMaxCasePatternLength = 256;
inline constexpr size_t kMaxCaseFileNameLength = 255; // a file name's most on Linux

// Whether pattern is a regular expression (ECMAScript) with a capture group; the reason if not.
bool CheckCasePattern(const std::string& pattern, std::string& error);

// Each picture's case is the first capture group of the first match of pattern in its file name
// (without its folders). False with the reason for a bad pattern, or a picture the pattern does
// not match or whose group is empty.
bool AssignCasesByPattern(const std::vector<std::string>& pictures, const std::string& pattern,
                          CaseAssignment& assignment, std::string& error);

} // namespace tintara
