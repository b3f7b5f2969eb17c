#pragma once
// The lines of the remark and score boxes printed into the annotated picture.
#include <string>
#include <vector>

namespace tintara {

// The remark box holds at most six lines of 39 characters, cut without regard to words.
inline constexpr size_t kRemarkLineLength = 39;
inline constexpr size_t kRemarkMaxLines = 6;

// With a path: the non-empty lines of that file (lines end with a carriage return and a line
// feed). Without one: the text cut into remark lines. Both empty: no lines.
std::vector<std::string> SplitResultLines(const std::string& path, const std::string& text);

// The non-empty lines of a file's content, blanks at both ends of the whole content trimmed first.
std::vector<std::string> SplitScoreLines(const std::string& content);

// The remark cut into lines of 39 characters with leading blanks removed; blank pieces are dropped.
std::vector<std::string> SplitRemarkLines(const std::string& text);

// The remark as it is printed: carriage returns become blanks, line feeds disappear.
std::string RemarkWithoutLineBreaks(const std::string& text);

// Blanks (not other white space) removed at the start, or at both ends.
std::string TrimLeadingBlanks(const std::string& text);
std::string TrimBlanks(const std::string& text);

} // namespace tintara
