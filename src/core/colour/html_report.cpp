/*
 * Builds the coloured HTML table of the sorted targets and, in the same pass, paints the colour
 * map and collects each printed row's value text and colour. ReportRecordOrder first settles which
 * record each sorted value prints, taking each record at most once. BuildHTMLReport then walks the
 * sorted values in order and writes a separator row at the balance border. WriteHtmlReport reads
 * its inputs from AppState and runs the build. It then stores the rows, colours and HTML back into
 * the state, writes the working file and reports at most one error.
 */
#include "core/colour/html_report.h"

#include "core/colour/colour_measures.h"
#include "core/colour/colour_math.h"
#include "core/colour/sort_methods.h"
#include "core/colour/target_records.h"
#include "core/base/atomic_file.h"
#include "core/base/notices.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <string_view>

namespace tintara {

namespace {

// Each HTML line ends with CR LF; the row value texts in RowValues carry no line end.
constexpr const char* kEol = "\r\n";

// Caption of the separator row: methods 11, 12 and 13 name their own balance measure, and every
// other method gets H=. The caller appends the border text after it.
std::string separatorLabel(int method)
{
    switch (method) {
    case 11: return "<a class='ltext'>BN=";
    case 12: return "<a class='ltext'>Br=";
    case 13: return "<a class='ltext'>GB=";
    default: return "<a class='ltext'>H=";
    }
}

// One value column of a row. The label follows the font tag opened by the row's cell start, the
// value is written with ReportNumber, and ending closes the cell (for some cells it closes the
// font element too).
struct ValueCell {
    const char* label;
    double value;
    const char* ending;
};

// numbers and text are filled together: text is the numbers joined by semicolons, e.g. H 120, S
// 0.5, L 0.25 give 120;0.5;0.25. BuildHTMLReport keeps it for ReportRows.
struct RowValues {
    std::vector<ValueCell> cells;
    std::vector<std::string> numbers; // each cell's value as the report writes it
    std::string text;
};

// Appends the pieces to text: a row of the report is some twenty pieces, and joining them with +
// made a new text for each one.
void append(std::string& text, std::initializer_list<std::string_view> pieces)
{
    for (const std::string_view piece : pieces)
        text.append(piece);
}

// H is derived from the colour in field 1 rather than read from a field, while S (field 2), L
// (field 3) and the method's own value (field 0) come from the record as stored. A method not
// listed leaves cells empty, so its rows carry no value columns and an empty text.
RowValues valuesOf(int method, const std::string& record)
{
    const ColorValue colour = static_cast<ColorValue>(RecordNumber(record, 1));
    const ResolvedColor rgb = ColorToRGB(colour);
    const double h = RGBToHSL(rgb).H;
    const double s = RecordNumber(record, 2);
    const double l = RecordNumber(record, 3);
    const double q = RecordNumber(record, 0);
    RowValues out;
    switch (method) {
    case 1:
    case 2:
    case 8:
    case 9:
        out.cells = {{">&nbsp;H:", h, "</font></td>"}, {">&nbsp;S:", s, "</td>"}, {">&nbsp;L:", l, "</td>"}};
        break;
    case 3:
        out.cells = {{">&nbsp;H:", h, "</font></td>"}, {">&nbsp;S:", s, "</td>"},
                     {">&nbsp;Red:", RedShare(rgb.R, rgb.G, rgb.B), "</td>"}};
        break;
    case 4:
        out.cells = {{">&nbsp;H:", h, "</font></td>"}, {">&nbsp;S:", s, "</td>"},
                     {">&nbsp;Green:", GreenShare(rgb.R, rgb.G, rgb.B), "</td>"}};
        break;
    case 5:
        out.cells = {{">&nbsp;H:", h, "</font></td>"}, {">&nbsp;S:", s, "</td>"},
                     {">&nbsp;Blue:", BlueShare(rgb.R, rgb.G, rgb.B), "</td>"}};
        break;
    case 11:
        out.cells = {{">&nbsp;L:", l, "</td>"}, {">&nbsp;S:", s, "</td>"}, {">&nbsp;BN:", q, "</td>"}};
        break;
    case 12:
        out.cells = {{">&nbsp;L:", l, "</font></td>"}, {">&nbsp;S:", s, "</td>"}, {">&nbsp;Brown:", q, "</td>"}};
        break;
    case 13:
        out.cells = {{">&nbsp;L:", l, "</font></td>"}, {">&nbsp;S:", s, "</td>"}, {">&nbsp;GB:", q, "</td>"}};
        break;
    default: break;
    }
    for (size_t i = 0; i < out.cells.size(); ++i) {
        out.numbers.push_back(ReportNumber(out.cells[i].value));
        // The semicolon goes before every number but the first.
        append(out.text, {i ? ";" : "", out.numbers.back()});
    }
    return out;
}

bool sameNumber(double a, double b) { return formatReal(a) == formatReal(b); }

// A number as sameNumber compares it, in a form that compares without writing text: the
// normalised value. The one case where that is not enough is a value whose written form is too
// large to read back (it reads 0, as 0 does): its text keeps it apart.
struct NumberKey {
    double value;
    std::string text;
    // Orders by value and then text; keys with equal value and empty text compare equal, which is
    // what forms a run of records in ReportRecordOrder.
    bool operator<(const NumberKey& o) const { return value < o.value || (value == o.value && text < o.text); }
    bool operator==(const NumberKey& o) const { return value == o.value && text == o.text; }
};

NumberKey keyOf(double v)
{
    const double n = normalised(v);
    // Only a finite non-zero value that normalises to 0 keeps its text; 0 itself, infinities and
    // NaN carry an empty text.
    if (n == 0 && v != 0 && std::isfinite(v))
        return {0, formatReal(v)};
    return {n, {}};
}

// A null pointer in the input reads as an empty list, so a report with no records or no sorted
// values gives an empty order and a table without rows.
const std::vector<std::string>& recordsOf(const ReportInput& in)
{
    static const std::vector<std::string> none;
    return in.records ? *in.records : none;
}

const std::vector<double>& sortedOf(const ReportInput& in)
{
    static const std::vector<double> none;
    return in.sortedValues ? *in.sortedValues : none;
}

} // namespace

std::vector<int> ReportRecordOrderByScan(const ReportInput& in)
{
    const std::vector<std::string>& records = recordsOf(in);
    const std::vector<double>& sorted = sortedOf(in);
    std::vector<char> used(records.size(), 0);
    const double border = normalised(parseReal(in.borderText));
    const bool halves = methodHasHalves(in.method);
    bool pastSeparator = false;
    std::vector<int> order(sorted.size(), -1);
    // Values are taken in sorted order and each record only once, so equal values take the
    // matching records in record order.
    for (size_t entry = 0; entry < sorted.size(); ++entry) {
        const double value = sorted[entry];
        // The separator takes no record and keeps -1; every value after it may take a record on
        // either side of the border.
        if (value == kHalfSeparator) {
            pastSeparator = true;
            continue;
        }
        for (size_t r = 0; r < records.size(); ++r) {
            if (used[r] || records[r].empty() || !sameNumber(RecordNumber(records[r], in.keyField), value))
                continue;
            // Before the separator only records whose field 0 is at most the border count. A value
            // whose matching records all lie above the border stays -1, even though values after
            // the separator can still take those records.
            if (halves && !pastSeparator && !normalisedLessEqual(RecordNumber(records[r], 0), border))
                continue;
            order[entry] = static_cast<int>(r);
            used[r] = 1;
            break;
        }
    }
    return order;
}

std::vector<int> ReportRecordOrder(const ReportInput& in)
{
    const std::vector<std::string>& records = recordsOf(in);
    const std::vector<double>& sorted = sortedOf(in);
    const double border = normalised(parseReal(in.borderText));
    const bool halves = methodHasHalves(in.method);

    // Two lists of (key, record) sorted by key and then record: every record, and the records a
    // value before the separator may take. Each run of equal keys keeps a cursor on its first
    // record not used up; records are only ever used up, so the cursors only move forward.
    struct Entry {
        NumberKey key;
        int record;
    };
    std::vector<Entry> all;
    std::vector<Entry> belowBorder;
    all.reserve(records.size());
    // Empty records never enter the lists, as the scan skips them. A record at or below the border
    // is in both lists, and both share one used array, so taking it through one list hides it from
    // the other.
    for (size_t r = 0; r < records.size(); ++r) {
        if (records[r].empty())
            continue;
        all.push_back({keyOf(RecordNumber(records[r], in.keyField)), static_cast<int>(r)});
        if (halves && normalisedLessEqual(RecordNumber(records[r], 0), border))
            belowBorder.push_back(all.back());
    }
    // Ties on the key are broken by record index, so within a run the first record not used up is
    // the lowest index, the one the scan would pick.
    const auto byKeyThenRecord = [](const Entry& a, const Entry& b) {
        return a.key < b.key || (a.key == b.key && a.record < b.record);
    };
    std::sort(all.begin(), all.end(), byKeyThenRecord);
    std::sort(belowBorder.begin(), belowBorder.end(), byKeyThenRecord);
    // There is one cursor slot per entry, but take only reads and moves the slot of a run's first
    // entry, which lower_bound finds again on each call.
    std::vector<size_t> allCursor(all.size());
    std::vector<size_t> belowCursor(belowBorder.size());
    for (size_t i = 0; i < all.size(); ++i)
        allCursor[i] = i;
    for (size_t i = 0; i < belowBorder.size(); ++i)
        belowCursor[i] = i;

    std::vector<char> used(records.size(), 0);
    const auto take = [&used](const std::vector<Entry>& list, std::vector<size_t>& cursor, const NumberKey& key) {
        const auto first = std::lower_bound(list.begin(), list.end(), key,
                                            [](const Entry& e, const NumberKey& k) { return e.key < k; });
        if (first == list.end() || !(first->key == key))
            return -1;
        const size_t start = static_cast<size_t>(first - list.begin());
        size_t& at = cursor[start];
        // Skips records of the run used up earlier, including ones taken through the other list.
        // The cursor stays where it stopped, so the next call for this key starts there. Example:
        // for a run of records 4, 7 and 9 with 4 taken through belowBorder, the first take from
        // all moves past 4 and returns 7.
        while (at < list.size() && list[at].key == key && used[static_cast<size_t>(list[at].record)])
            ++at;
        // The run is exhausted: there are more values than records with this key.
        if (at == list.size() || !(list[at].key == key))
            return -1;
        used[static_cast<size_t>(list[at].record)] = 1;
        return list[at].record;
    };

    bool pastSeparator = false;
    std::vector<int> order(sorted.size(), -1);
    for (size_t entry = 0; entry < sorted.size(); ++entry) {
        const double value = sorted[entry];
        if (value == kHalfSeparator) {
            pastSeparator = true;
            continue;
        }
        const NumberKey key = keyOf(value);
        order[entry] = halves && !pastSeparator ? take(belowBorder, belowCursor, key) : take(all, allCursor, key);
    }
    return order;
}

std::string ReportNumber(double v)
{
    // Rounds thousandths half to even: 0.0625 gives 62.5, which rounds to 62 and is written 0.062;
    // 0.1875 gives 187.5, then 188, written 0.188.
    return formatReal(static_cast<double>(roundHalfEven(v * 1000)) / 1000);
}

void BuildHTMLReport(const ReportInput& in, ReportMap* map, ReportOutput& out)
{
    const std::vector<std::string>& records = recordsOf(in);
    const std::vector<double>& sorted = sortedOf(in);
    // The record of every entry is settled before any HTML is written, so rows follow the sorted
    // values.
    const std::vector<int> order = ReportRecordOrder(in);
    const std::string textColour = in.labelColourFlag == 1 ? "#FFFF80" : "#000000";
    // With a single record, rows show only ID, target and RGB: no value cells, no map painting and
    // no ReportRows entry, and n stays 1.
    const bool manyRecords = records.size() > 1;

    std::string& html = out.html;
    // The .mtext style takes the colour of the first record, or 0 when there are none.
    const ColorValue firstColour = records.empty() ? 0 : static_cast<ColorValue>(RecordNumber(records[0], 1));
    html += std::string("<html><head><meta http-equiv=Content-Type content=text/html; charset=iso-8859-1></head>"
                        "<body><table border=0 cellspacing=0>") + kEol;
    html += std::string("<style type='text/css'><!--") + kEol;
    html += ".mtext {FONT: 8pt Arial; TEXT-TRANSFORM: none;  COLOR: " + ColorToHTML(firstColour) +
            "; TEXT-DECORATION: none }" + kEol;
    html += std::string(".ltext {FONT: 8pt Arial; TEXT-TRANSFORM: none;  COLOR: 000000; TEXT-DECORATION: none }") + kEol;
    html += std::string("--></style>") + kEol;

    int n = 1;
    for (size_t entry = 0; entry < sorted.size(); ++entry) {
        const double value = sorted[entry];
        if (value == kHalfSeparator) {
            html += std::string("<tr>") + kEol + "  <td width=50>" + kEol + separatorLabel(in.method) + in.borderText +
                    kEol + "</td>" + kEol + "<td colspan=7 width=730><hr noshade color=#FF0000></td>" + kEol;
            // entry - 1 is the index of the value just before the separator; it equals the last
            // painted square when every earlier value found a record.
            if (map)
                map->MoveBorderLine(static_cast<int>(entry) - 1);
            continue;
        }
        const int found = order[entry];
        // A value with no record left prints nothing and does not advance n, so IDs and map
        // squares stay consecutive.
        if (found < 0)
            continue;
        const std::string& record = records[static_cast<size_t>(found)];
        const std::string colourField = GetField(record, 1, kRecordSeparator);
        const ColorValue colour = static_cast<ColorValue>(parseReal(colourField));
        const std::string x = ColorToHTML(colour);
        // The colour is collected for every printed row, also when there is only one record.
        out.rowColours.push_back(colour);
        const std::string_view cellStart = "><a class='mtext'><font color=";
        append(html, {"<tr>", kEol});
        append(html, {"  <td width=70 size=1 bgcolor=#", x, cellStart, textColour, ">ID: ", std::to_string(n),
                      "</font></td>", kEol});
        // Targ. is the 1-based index of the record in the target list, while ID counts the rows
        // printed with values.
        append(html, {"  <td width=120 size=1 bgcolor=#", x, cellStart, textColour, ">Targ. ", std::to_string(found + 1),
                      "</font></td>", kEol});
        append(html, {"  <td width=100 size=1 bgcolor=#", x, cellStart, textColour, ">RGB:", colourField, "</font></td>",
                      kEol});
        RowValues values;
        if (manyRecords) {
            values = valuesOf(in.method, record);
            for (size_t i = 0; i < values.cells.size(); ++i)
                append(html, {"  <td width=120 bgcolor=#", x, cellStart, textColour, values.cells[i].label,
                              values.numbers[i], values.cells[i].ending, kEol});
        }
        append(html, {"  <td width=120 bgcolor=#", x, "></td>", kEol});
        append(html, {"</tr>", kEol});
        if (manyRecords) {
            if (map) {
                // entry counts list positions including the separator, and is compared with the
                // number of targets on the picture.
                if (static_cast<int>(entry) < in.targetCount)
                    map->ShowNumberLabel(n);
                map->PaintMapSquare(n - 1, colour);
            }
            out.rows.push_back(values.text);
            ++n;
        }
    }
    // Only reached when nothing threw; an exception leaves the table unclosed in out.html.
    html += std::string("</table></body></html>") + kEol;
}

std::string ReportFilePath(const AppState& state)
{
    const std::string& folder = state.paths.TempPath;
    // Without a temporary folder the bare file name is used.
    return folder.empty() ? std::string(kReportFileName) : folder + "/" + kReportFileName;
}

bool WriteHtmlReport(int sortField, int labelColourFlag, ReportMap* map, AppState& state)
{
    ReportInput in;
    in.method = state.SortMethod;
    in.keyField = sortField;
    in.labelColourFlag = labelColourFlag;
    in.borderText = BalanceBorderText(state.SortMethod, state.store());
    in.targetCount = state.LiveTargets;
    in.records = &state.TargetRecords;
    in.sortedValues = &state.SortedValues;
    ReportOutput out;
    bool completed = true;
    long number = 0;
    std::string description;
    // A throw stops the build midway; out keeps the part built so far, which is still stored and
    // written below.
    try {
        BuildHTMLReport(in, map, out);
    } catch (const ColourMathError& e) {
        completed = false;
        number = e.number();
        description = e.what();
    } catch (const std::exception& e) {
        // Any other standard exception is reported under the invalid-procedure-call number.
        completed = false;
        number = kErrInvalidProcedureCall;
        description = e.what();
    }
    // Element 0 of ReportColors survives each rebuild (0 when the list was empty); the printed
    // rows' colours replace the rest.
    const ColorValue first = state.ReportColors.empty() ? 0 : state.ReportColors.front();
    state.ReportColors.assign(1, first);
    state.ReportColors.insert(state.ReportColors.end(), out.rowColours.begin(), out.rowColours.end());
    state.ReportRows = std::move(out.rows);
    // Copied rather than moved, because out.html is still written to the file below.
    state.ReportHtml = out.html;
    std::string error;
    // A working file of the program's own folder, rewritten at every change of the readers.
    if (state.WritesWorkingFiles && !writeFileAtomic(ReportFilePath(state), out.html, &error, false)) {
        // A file error is reported only when the build succeeded, so a build error takes
        // precedence and one message is shown.
        if (completed) {
            completed = false;
            number = kErrPathNotFound;
            description = error;
        }
    }
    if (!completed)
        ReportError(state.notices(), "frmPnt", "MainBuildHTMLFile", number, description);
    return completed;
}

} // namespace tintara
