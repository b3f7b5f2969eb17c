#pragma once
// The HTML report of the sorted targets ("HSL_RGB.htm" in the temporary folder): one coloured
// table row per target in the order of the current sort, a separator row at the balance border.
// The same pass paints the colour map in report order and fills ReportRows (the value text of
// each printed row) and ReportColors (element 0 kept, then the colour of each printed record).
#include "core/program/app_state.h"

#include <string>
#include <vector>

namespace tintara {

// The colour map as the report drives it.
class ReportMap {
public:
    virtual ~ReportMap() = default;
    // Paints square (0-based) in the colour and stores it in MapColors.
    virtual void PaintMapSquare(int square, ColorValue colour) = 0;
    // Shows the number label (1-based) above a square.
    virtual void ShowNumberLabel(int number) = 0;
    // Moves the border line after square k (borderSquare = k).
    virtual void MoveBorderLine(int square) = 0;
};

struct ReportInput {
    int method = 0;
    int keyField = 0;                    // record field compared with the sorted values
    int labelColourFlag = 0;             // 1: light yellow row text, otherwise black
    std::string borderText;              // the method's balance border as stored
    int targetCount = 0;                 // targets on the picture
    const std::vector<std::string>* records = nullptr;
    const std::vector<double>* sortedValues = nullptr;
};

struct ReportOutput {
    std::string html;
    std::vector<std::string> rows;       // ReportRows
    std::vector<ColorValue> rowColours;  // appended to ReportColors after its element 0
};

// A value rounded to 3 decimals (halves to even) in shortest form: 0.5, 12.345, -0.25, 3.
std::string ReportNumber(double v);

// Which record each sorted value prints: for entry i of in.sortedValues the index of the first
// record not used up whose key field equals the value (as normalised values) and, before the
// separator of a method with halves, whose field 0 is at most the border; -1 for the separator
// and for a value no record is left for. Groups the records by their key once, so it takes
// O(n log n) where scanning every record for each value took O(n^2).
std::vector<int> ReportRecordOrder(const ReportInput& in);
// The same by scanning every record for each value: the reference the grouped search must match.
std::vector<int> ReportRecordOrderByScan(const ReportInput& in);

// Builds the report text and drives the map. Throws what the colour arithmetic throws; what was
// built up to then stays in out.
void BuildHTMLReport(const ReportInput& in, ReportMap* map, ReportOutput& out);

inline constexpr const char* kReportFileName = "HSL_RGB.htm";
std::string ReportFilePath(const AppState& state);

// The whole step: builds the report for the state's lists and current method, keeps its text in
// ReportHtml, replaces the file in the temporary folder (atomically) where the state writes
// working files, and sets ReportRows and ReportColors. Errors are reported
// as ("frmPnt", "MainBuildHTMLFile"); the part built up to the error is still written.
// Returns whether the report completed.
bool WriteHtmlReport(int sortField, int labelColourFlag, ReportMap* map, AppState& state);

} // namespace tintara
