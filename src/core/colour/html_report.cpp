#include "core/colour/html_report.h"

#include "core/colour/colour_measures.h"
#include "core/colour/colour_math.h"
#include "core/colour/sort_methods.h"
#include "core/colour/target_records.h"
#include "core/base/atomic_file.h"
#include "core/base/notices.h"

#include <exception>

namespace tintara {

namespace {

constexpr const char* kEol = "\r\n";

std::string separatorLabel(int method)
{
    switch (method) {
    case 11: return "<a class='ltext'>BN=";
    case 12: return "<a class='ltext'>Br=";
    case 13: return "<a class='ltext'>GB=";
    default: return "<a class='ltext'>H=";
    }
}

struct ValueCell {
    const char* label;
    double value;
    const char* ending;
};

struct RowValues {
    std::vector<ValueCell> cells;
    std::string text;
};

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
    for (size_t i = 0; i < out.cells.size(); ++i)
        out.text += (i ? ";" : "") + ReportNumber(out.cells[i].value);
    return out;
}

bool sameNumber(double a, double b) { return formatReal(a) == formatReal(b); }

} // namespace

std::string ReportNumber(double v)
{
    return formatReal(static_cast<double>(roundHalfEven(v * 1000)) / 1000);
}

void BuildHTMLReport(const ReportInput& in, ReportMap* map, ReportOutput& out)
{
    static const std::vector<std::string> noRecords;
    static const std::vector<double> noValues;
    const std::vector<std::string>& records = in.records ? *in.records : noRecords;
    const std::vector<double>& sorted = in.sortedValues ? *in.sortedValues : noValues;
    std::vector<std::string> work = records;
    const std::string textColour = in.labelColourFlag == 1 ? "#FFFF80" : "#000000";
    const double border = normalised(parseReal(in.borderText));
    const bool halves = methodHasHalves(in.method);
    const bool manyRecords = records.size() > 1;

    std::string& html = out.html;
    const ColorValue firstColour = records.empty() ? 0 : static_cast<ColorValue>(RecordNumber(records[0], 1));
    html += std::string("<html><head><meta http-equiv=Content-Type content=text/html; charset=iso-8859-1></head>"
                        "<body><table border=0 cellspacing=0>") + kEol;
    html += std::string("<style type='text/css'><!--") + kEol;
    html += ".mtext {FONT: 8pt Arial; TEXT-TRANSFORM: none;  COLOR: " + ColorToHTML(firstColour) +
            "; TEXT-DECORATION: none }" + kEol;
    html += std::string(".ltext {FONT: 8pt Arial; TEXT-TRANSFORM: none;  COLOR: 000000; TEXT-DECORATION: none }") + kEol;
    html += std::string("--></style>") + kEol;

    bool pastSeparator = false;
    int n = 1;
    for (size_t entry = 0; entry < sorted.size(); ++entry) {
        const double value = sorted[entry];
        if (value == kHalfSeparator) {
            html += std::string("<tr>") + kEol + "  <td width=50>" + kEol + separatorLabel(in.method) + in.borderText +
                    kEol + "</td>" + kEol + "<td colspan=7 width=730><hr noshade color=#FF0000></td>" + kEol;
            if (map)
                map->SetLineBorder(static_cast<int>(entry) - 1);
            pastSeparator = true;
            continue;
        }
        int found = -1;
        for (size_t r = 0; r < work.size(); ++r) {
            if (work[r].empty() || !sameNumber(RecordNumber(work[r], in.keyField), value))
                continue;
            if (halves && !pastSeparator && !normalisedLessEqual(RecordNumber(work[r], 0), border))
                continue;
            found = static_cast<int>(r);
            break;
        }
        if (found < 0)
            continue;
        const std::string& record = work[static_cast<size_t>(found)];
        const std::string colourField = GetField(record, 1, kRecordSeparator);
        const ColorValue colour = static_cast<ColorValue>(parseReal(colourField));
        const std::string x = ColorToHTML(colour);
        out.rowColours.push_back(colour);
        const std::string cellStart = "><a class='mtext'><font color=" + textColour;
        html += std::string("<tr>") + kEol;
        html += "  <td width=70 size=1 bgcolor=#" + x + cellStart + ">ID: " + std::to_string(n) + "</font></td>" + kEol;
        html += "  <td width=120 size=1 bgcolor=#" + x + cellStart + ">Targ. " + std::to_string(found + 1) +
                "</font></td>" + kEol;
        html += "  <td width=100 size=1 bgcolor=#" + x + cellStart + ">RGB:" + colourField + "</font></td>" + kEol;
        RowValues values;
        if (manyRecords) {
            values = valuesOf(in.method, record);
            for (const ValueCell& cell : values.cells)
                html += "  <td width=120 bgcolor=#" + x + cellStart + cell.label + ReportNumber(cell.value) +
                        cell.ending + kEol;
        }
        html += "  <td width=120 bgcolor=#" + x + "></td>" + kEol;
        html += std::string("</tr>") + kEol;
        if (manyRecords) {
            if (map) {
                if (static_cast<int>(entry) < in.targetCount)
                    map->ShowNumberLabel(n);
                map->PaintMapSquare(n - 1, colour);
            }
            out.rows.push_back(values.text);
            ++n;
        }
        work[static_cast<size_t>(found)].clear();
    }
    html += std::string("</table></body></html>") + kEol;
}

std::string ReportFilePath(const AppState& state)
{
    const std::string& folder = state.paths.TempPath;
    return folder.empty() ? std::string(kReportFileName) : folder + "/" + kReportFileName;
}

bool MainBuildHTMLFile(int sortField, int labelColourFlag, ReportMap* map, AppState& state)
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
    try {
        BuildHTMLReport(in, map, out);
    } catch (const ColourMathError& e) {
        completed = false;
        number = e.number();
        description = e.what();
    } catch (const std::exception& e) {
        completed = false;
        number = kErrInvalidProcedureCall;
        description = e.what();
    }
    const ColorValue first = state.ReportColors.empty() ? 0 : state.ReportColors.front();
    state.ReportColors.assign(1, first);
    state.ReportColors.insert(state.ReportColors.end(), out.rowColours.begin(), out.rowColours.end());
    state.ReportRows = std::move(out.rows);
    std::string error;
    if (!writeFileAtomic(ReportFilePath(state), out.html, &error)) {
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
