/*
 * Turns a sort method and the window's inputs into what the HTML view and graph window displays:
 * the validated border text, which controls are enabled and how they are captioned, the plotted
 * values with each type's limits and the type behind each bar, and the result file's name and
 * text. Every function takes its inputs as arguments and keeps no state. The layout values are
 * fixed offsets from the window's height.
 */
#include "core/colour/html_view_model.h"

#include "core/colour/target_records.h"
#include "core/base/numbers.h"

#include <charconv>

namespace tintara {

std::string BorderFieldText(const std::string& typed)
{
    double v = parseReal(typed);
    if (typed.find_first_of(".,") != std::string::npos)
        v = static_cast<double>(roundHalfEven(v * 100)) / 100;
    if (v == 0)
        v = 0; // no "-0.00"
    // Two decimals after a point, whatever the user's locale; room for the largest double.
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2).ptr;
    return std::string(text, end);
}

BorderLabelState BorderLabelFor(int method)
{
    BorderLabelState s;
    switch (method) {
    case 0:
        s.tabsEnabled = false;
        s.borderEnabled = false;
        s.warnEnabled = false;
        break;
    case 1:
        s.caption = "Start value (H)";
        s.warnEnabled = true;
        break;
    case 2:
    case 8:
    case 9:
        s.caption = "Balance border  H";
        s.warnEnabled = true;
        break;
    // Share methods keep the tabs but disable the border and the warning, leaving the caption as
    // it was.
    case 3:
    case 4:
    case 5:
        s.borderEnabled = false;
        s.warnEnabled = false;
        break;
    // Only the caption changes; the warning keeps whatever state it had.
    case 11:
        s.caption = "Balance border  BN";
        break;
    case 12:
        s.caption = "Balance border Brown";
        break;
    case 13:
        s.caption = "Balance border  GB";
        break;
    // An unknown method leaves caption and warning as they were, with tabs and border enabled.
    default:
        break;
    }
    return s;
}

GraphSpec GraphSpecFor(int method)
{
    switch (method) {
    case 1: return {"Abs (H)", 0};
    case 2: return {"H (HSL)", 0};
    case 3: return {"R (RGB)", 5};
    case 4: return {"G (RGB)", 5};
    case 5: return {"B (RGB)", 5};
    case 8: return {"S (HSL)", 2};
    case 9: return {"L (HSL)", 3};
    // These methods sort the halves by lightness: the graph draws the L of each target, and
    // its axis says so (their own value, e.g. Br, only splits the halves).
    case 11:
    case 12:
    case 13: return {"L (HSL)", 3};
    default: return {"", -1};
    }
}

std::vector<GraphLimit> GraphLimits(int method, const std::array<TypeRange, 6>& ranges)
{
    std::vector<GraphLimit> limits;
    for (int t = 0; t < 6; ++t) {
        const TypeRange& r = ranges[static_cast<size_t>(t)];
        // Types without readers are skipped, so the typeIndex values may have gaps; each keeps the
        // type's own 0-based position.
        if (!r.defined)
            continue;
        // Methods 1 and 11 to 13 use the stored reader values, 8 the S range and 9 the L range.
        switch (method) {
        case 1:
        case 11:
        case 12:
        case 13: limits.push_back({t, r.low, r.high}); break;
        case 8: limits.push_back({t, r.sLow, r.sHigh}); break;
        case 9: limits.push_back({t, r.lLow, r.lHigh}); break;
        default: break;
        }
    }
    return limits;
}

std::vector<int> GraphBarTypes(const std::vector<std::string>& records, const std::vector<CalcMark>& marks)
{
    std::vector<int> types;
    types.reserve(records.size());
    for (const std::string& record : records) {
        const auto colour = static_cast<ColorValue>(RecordNumber(record, 1));
        int type = -1;
        // The first mark with the record's colour wins; the marks are scanned once for each
        // record.
        for (const CalcMark& mark : marks)
            if (mark.colour == colour) {
                type = mark.typeIndex;
                break;
            }
        types.push_back(type);
    }
    return types;
}

std::vector<double> GraphValues(const std::vector<std::string>& records, int method)
{
    std::vector<double> values;
    const GraphSpec spec = GraphSpecFor(method);
    // Nothing is plotted with fewer than two records or for a method without a graph.
    if (records.size() < 2 || spec.field < 0)
        return values;
    values.reserve(records.size());
    for (const std::string& record : records)
        values.push_back(RecordNumber(record, spec.field));
    return values;
}

std::string ResultFileProposal(const std::string& dateText, const std::string& timeText)
{
    std::string date, time;
    for (const char c : dateText)
        if (c != '.' && c != '/' && c != '\\')
            date += c;
    for (const char c : timeText)
        if (c != ':')
            time += c;
    // substr keeps the whole time text when it is shorter than four characters; slashes and
    // backslashes are dropped from the date as well as points.
    return "Res_" + date + time.substr(0, 4);
}

std::string ResultFileText(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows)
        text += row + "\r\n";
    return text;
}

HtmlViewLayout LayoutHtmlView(int innerHeightPx, int outerHeightTwips)
{
    HtmlViewLayout l;
    l.command1Height = innerHeightPx;
    l.frame5Height = innerHeightPx - 5;
    l.borderFrameTop = innerHeightPx - 75;
    // Twip values are offsets from the outer height: at the design height 8415 the pages are 6435
    // high, the warning sits at 7865, the buttons 500 above it at 7365, the tab strip is 6915
    // high, the view 6225 and text2 at 6075.
    l.pageHeight = outerHeightTwips - 1980;
    l.warnTop = outerHeightTwips - 550;
    l.buttonsTop = l.warnTop - 500;
    l.tabStripHeight = outerHeightTwips - 1500;
    l.viewHeight = outerHeightTwips - 2190;
    l.text2Top = outerHeightTwips - 2340;
    return l;
}

} // namespace tintara
