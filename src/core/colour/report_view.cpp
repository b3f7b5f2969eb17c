/*
 * Rewrites report HTML line by line for on-screen display. Each line loses its " width=N"
 * attributes, and the plain table tag gains cell padding. On a line with both a bgcolor and a font
 * colour, the font colour is replaced by black or white, chosen by the brightness of the
 * background. Each line keeps its own newline, so the output differs from the input only by these
 * edits.
 */
#include "core/colour/report_view.h"

#include <cctype>
#include <cstdlib>

namespace tintara {

namespace {

int hexPair(const std::string& text, size_t at)
{
    // Returns -1 when fewer than two characters remain or either one is not a hex digit, so strtol
    // only ever sees a full pair.
    if (at + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[at])) ||
        !std::isxdigit(static_cast<unsigned char>(text[at + 1])))
        return -1;
    return static_cast<int>(std::strtol(text.substr(at, 2).c_str(), nullptr, 16));
}

// Removes every " width=N" attribute of a line.
std::string withoutWidths(std::string line)
{
    // The search resumes at the same index because erase moves the following text there. For
    // example, " width=120>" leaves ">".
    for (size_t at = line.find(" width="); at != std::string::npos; at = line.find(" width=", at)) {
        size_t end = at + 7;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
            ++end;
        line.erase(at, end - at);
    }
    return line;
}

} // namespace

bool DarkTextReadsOn(const std::string& rrggbb)
{
    const int r = hexPair(rrggbb, 0), g = hexPair(rrggbb, 2), b = hexPair(rrggbb, 4);
    // A background that is not readable as six hex digits falls back to black text.
    if (r < 0 || g < 0 || b < 0)
        return true;
    // This is a weighted brightness with weights per thousand. #808080 gives 1000*128 = 128000,
    // which meets the threshold, so the text is black.
    return 299 * r + 587 * g + 114 * b >= 128 * 1000;
}

std::string ReportForView(const std::string& html)
{
    std::string out;
    out.reserve(html.size());
    size_t start = 0;
    while (start < html.size()) {
        size_t end = html.find('\n', start);
        // The end index includes the newline, so it is copied together with its line.
        end = end == std::string::npos ? html.size() : end + 1;
        std::string line = withoutWidths(html.substr(start, end - start));
        // Room between the columns, which the page leaves to the fixed widths.
        if (const size_t table = line.find("<table border=0 cellspacing=0>"); table != std::string::npos)
            line.replace(table, 30, "<table border=0 cellspacing=0 cellpadding=3>");
        const size_t bg = line.find("bgcolor=#");
        const size_t font = line.find("<font color=");
        if (bg != std::string::npos && font != std::string::npos) {
            // 12 is the length of "<font color=". The colour runs up to '>' or a space. bg + 9
            // skips "bgcolor=#".
            const size_t colourAt = font + 12;
            size_t colourEnd = colourAt;
            while (colourEnd < line.size() && line[colourEnd] != '>' && line[colourEnd] != ' ')
                ++colourEnd;
            line.replace(colourAt, colourEnd - colourAt, DarkTextReadsOn(line.substr(bg + 9, 6)) ? "#000000" : "#FFFFFF");
        }
        out += line;
        start = end;
    }
    return out;
}

} // namespace tintara
