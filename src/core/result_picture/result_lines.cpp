#include "core/result_picture/result_lines.h"

#include "core/program/shared_procedures.h"

namespace tintara {

std::string TrimLeadingBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimBlanks(const std::string& text)
{
    const std::string lead = TrimLeadingBlanks(text);
    const size_t last = lead.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : lead.substr(0, last + 1);
}

std::vector<std::string> SplitScoreLines(const std::string& content)
{
    std::vector<std::string> lines;
    const std::string text = TrimBlanks(content);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t cr = text.find('\r', pos);
        // A last line without its line end is still a line of the file.
        const std::string line = text.substr(pos, cr == std::string::npos ? std::string::npos : cr - pos);
        if (!line.empty())
            lines.push_back(line);
        if (cr == std::string::npos)
            break;
        pos = cr + 2;
    }
    return lines;
}

namespace {

// Byte offset after up to count characters of UTF-8 text from pos; counted tells how many there were.
// Cutting by bytes would split a letter with an accent in two.
size_t advanceCharacters(const std::string& text, size_t pos, size_t count, size_t& counted)
{
    counted = 0;
    while (pos < text.size() && counted < count) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
        ++counted;
    }
    return pos;
}

} // namespace

std::vector<std::string> SplitRemarkLines(const std::string& text)
{
    std::vector<std::string> lines;
    const std::string remark = TrimBlanks(text);
    size_t pos = 0;
    for (size_t taken = 0; taken < kRemarkMaxLines && pos < remark.size(); ++taken) {
        size_t counted = 0;
        size_t end = advanceCharacters(remark, pos, kRemarkLineLength, counted);
        if (end < remark.size() && remark[end] != ' ') {
            // The line would end inside a word: it goes whole to the next line, unless it is the
            // only word on this one (a word longer than a line is cut where the line ends).
            const size_t blank = remark.rfind(' ', end - 1);
            const size_t firstLetter = remark.find_first_not_of(' ', pos);
            if (blank != std::string::npos && blank >= pos && firstLetter < blank)
                end = blank;
        }
        const std::string line = TrimLeadingBlanks(remark.substr(pos, end - pos));
        if (!line.empty())
            lines.push_back(line);
        pos = end;
    }
    return lines;
}

std::vector<std::string> SplitResultLines(const std::string& path, const std::string& text)
{
    if (!path.empty())
        return SplitScoreLines(ReadWholeFile(path));
    return SplitRemarkLines(text);
}

std::string RemarkWithoutLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\r')
            out += ' ';
        else if (c != '\n')
            out += c;
    }
    return out;
}

} // namespace tintara
