#pragma once
// What the HTML view and graph window shows and writes, without the window: the balance border
// field, the enabled states per sort method, the graph's values and axis caption, the proposed
// name and the text of the result file, and the heights that follow the window's height.
#include "core/colour/calculation.h"
#include "core/colour/colour_types.h"
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tintara {

// The border field after validation: the leading number (a decimal comma counting as a point),
// rounded to two decimals (halves to even) when the text held a decimal point or comma, written
// with exactly two decimals: "0,125" -> "0.12", "7" -> "7.00", "abc" -> "0.00".
std::string BorderFieldText(const std::string& typed);

// The border caption, tab strip, border field and warning of a sort method. An empty optional
// leaves the control as it was.
struct BorderLabelState {
    std::optional<std::string> caption; // borderCaptionLabel(1)
    bool tabsEnabled = true;
    bool borderEnabled = true;          // a disabled border field shows "0.0"
    std::optional<bool> warnEnabled;
};
BorderLabelState BorderLabelFor(int method);

inline constexpr const char* kBorderFieldEmpty = "0.0";
inline constexpr const char* kWarnText =
    "WARNING : Modification value Balance border is NOT recommendation be at existent selected colour group. "
    "Otherwise please definition new Left and Right border sorted values.";

// The value plotted for each record and the caption of the vertical axis.
struct GraphSpec {
    std::string axisCaption;
    int field = 0; // record field
};
// A method without a graph gives field -1 and an empty caption.
GraphSpec GraphSpecFor(int method);

// A type's limits on the graph's value: the range its readers accept of the field drawn.
struct GraphLimit {
    int typeIndex = 0; // 0..5
    double low = 0, high = 0;
};
// The limits of the types that have readers, for the methods whose test compares the field the
// graph draws (1, 8, 9, 11, 12, 13); none for the others.
std::vector<GraphLimit> GraphLimits(int method, const std::array<TypeRange, 6>& ranges);

// The type index (0..6) that counted the target of each record, by the record's colour (field 1)
// among the marks of a count; -1 for a record no mark has the colour of.
std::vector<int> GraphBarTypes(const std::vector<std::string>& records, const std::vector<CalcMark>& marks);
// One value per record, in the order of the records; empty with fewer than two records.
std::vector<double> GraphValues(const std::vector<std::string>& records, int method);

// The file name the save dialog proposes: "Res_", the date text without ".", then the first four
// characters of the time text without ":" (05.03.2026 and 14:07:33 give Res_050320261407).
std::string ResultFileProposal(const std::string& dateText, const std::string& timeText);
inline constexpr const char* kResultFileFilter = "Txt file (*.txt)|*.txt|";
// One line per report row, each ended by CR LF.
std::string ResultFileText(const std::vector<std::string>& rows);

// Heights and tops that follow the window's height: inner height in pixels, outer in twips.
struct HtmlViewLayout {
    int command1Height = 0; // pixels
    int frame5Height = 0;
    int borderFrameTop = 0;
    int pageHeight = 0;     // twips: reportFrame and graphFrame
    int warnTop = 0;
    int buttonsTop = 0;     // refreshButton, chartTypeButton, exitButton
    int tabStripHeight = 0;
    int viewHeight = 0;     // the HTML view and the chart
    int text2Top = 0;
};
HtmlViewLayout LayoutHtmlView(int innerHeightPx, int outerHeightTwips);
inline constexpr int kHtmlViewDesignHeight = 8415; // twips
inline constexpr int kHtmlViewDesignWidth = 9075;

} // namespace tintara
