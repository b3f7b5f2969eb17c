/*
 * Runs the analysis of one picture without windows, as the batch tool does: AnalysePicture applies
 * a sort setup to the session, places and samples targets at the given centres, calculates, builds
 * the result texts and turns each visible target into a row of coordinates, colour and counted
 * types. Errors from any step reach CollectingNotices, which joins them into one text and counts
 * them, so AnalysePicture checks that count after the calculation and after the result is built
 * and stops at the first failure. ErrorReportInWords and ErrorInWords turn the program's error
 * reports into one readable sentence.
 */
#include "core/analysis/batch_analysis.h"

#include "core/colour/colour_math.h"
#include "core/colour/html_report.h"
#include "core/colour/sort_methods.h"
#include "core/program/shared_procedures.h"

#include "core/base/notices.h"
#include "core/base/numbers.h"

#include <charconv>
#include <map>
#include <optional>

namespace tintara {

void CollectingNotices::add(const std::string& text)
{
    // Each message is joined to those before it with "; ", so "a" then "b" gives "a; b".
    if (!messages.empty())
        messages += "; ";
    messages += text;
}

namespace {

// The value after "Label:" on its line of an error report, tabs and blanks around it taken off;
// nothing when the report has no such line.
std::optional<std::string> reportField(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label + ":");
    if (at == std::string::npos)
        return std::nullopt;
    // The value starts just past the colon and runs to the next carriage return, or to the end of
    // the text. For example, "Error Number:\t 53\r" gives "53".
    const size_t from = at + label.size() + 1;
    const size_t end = text.find('\r', from);
    std::string value = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    // A value made only of blanks and tabs gives an empty string, not nothing.
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

// What a procedure of the analysis was doing, in words.
std::string procedureInWords(const std::string& procedure)
{
    static const std::map<std::string, std::string> words = {
        {"MainBuildHTMLFile", "writing the colour report"},
        {"BuildResult", "writing the result files"},
        {"cmdOkRGB_Click", "the calculation"},
        {"MainSelectMethod", "choosing the sort method"},
        {"SelectColorWasReader", "reading the colours of the readers"},
        {"SetLBLParam", "reading the colours of the readers"},
        {"DetectRGBColor", "sorting the colours of the targets"},
        {"SaveSetting", "saving a setting"},
    };
    const auto it = words.find(procedure);
    // A procedure with no entry in the table is named as it stands, as "the step " followed by its
    // name.
    return it != words.end() ? it->second : "the step " + procedure;
}

// An error number in words.
std::string errorInWords(long number)
{
    switch (number) {
    case kErrPathNotFound:
        return "a file or folder could not be written";
    case kErrDiskFull:
        return "the disk is full";
    case kErrPermissionDenied:
        return "permission denied";
    case kErrFileNotFound:
        return "a file was not found";
    case kErrOutOfMemory:
        return "not enough memory";
    case kErrDivisionByZero:
        return "a division by zero";
    case kErrOverflow:
        return "a number too large";
    case kErrSubscriptOutOfRange:
        return "an index out of range";
    case kErrBadFileFormat:
        return "a file of the wrong format";
    default:
        // Numbers not listed here keep their number in the text.
        return "error " + std::to_string(number);
    }
}

} // namespace

std::string ErrorInWords(const std::string& procedure, long number, const std::string& message)
{
    std::string words = procedureInWords(procedure) + " failed: ";
    // A message comes first, with the error in words in brackets after it; with no message, only
    // the words are used.
    words += message.empty() ? errorInWords(number) : message + " (" + errorInWords(number) + ")";
    return words;
}

std::string ErrorReportInWords(const std::string& text)
{
    const auto procedure = reportField(text, "Procedure Name");
    const auto number = reportField(text, "Error Number");
    const auto message = reportField(text, "Error Message");
    // Without a procedure line or a number line, the whole report is kept. Carriage returns and
    // tabs become blanks so that it fits the one-line collection.
    if (!procedure || !number) {
        std::string oneLine;
        for (char c : text)
            oneLine += (c == '\r' || c == '\t') ? ' ' : c;
        return oneLine;
    }
    return ErrorInWords(*procedure, leadingInteger(*number), message.value_or(std::string()));
}

void CollectingNotices::showErrorBox(const std::string& text)
{
    add(ErrorReportInWords(text));
    // Each failure is counted, so callers can tell after any step whether one came, even when its
    // text is empty.
    ++errors;
}

void CollectingNotices::reportError(const std::string&, const std::string& procedure, long number,
                                    const std::string& message)
{
    add(ErrorInWords(procedure, number, message));
    ++errors;
}

PictureAnalysis::PictureAnalysis()
    : collected_(std::make_unique<CollectingNotices>()),
      session_(std::make_unique<AnalysisSession>(store_, *collected_))
{
}

PictureAnalysis::~PictureAnalysis() = default;

std::string TypesText(const std::vector<int>& types)
{
    std::string text;
    for (int t : types) {
        if (!text.empty())
            text += ';';
        text += std::to_string(t);
    }
    return text;
}

std::string ExactNumber(double v)
{
    // Zero is handled apart, so negative zero also gives "0". Any other value gets the shortest
    // to_chars form that reads back to the same double.
    if (v == 0)
        return "0";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

void AnalysePicture(const PixelSource& picture, const std::vector<TargetCentre>& centres, int diameter,
                    const SortSetup& setup, PictureAnalysis& out)
{
    AnalysisSession& session = out.session();
    AppState& state = session.state();
    const TargetTable& table = session.targets();
    CollectingNotices& collected = out.collected();
    // The texts are taken as they are made; the caller writes the files it keeps.
    state.WritesWorkingFiles = false;

    session.applySetup(setup);
    out.method = setup.method;
    // Centres beyond the target limit are not placed; their count is reported to the caller.
    out.unplacedCentres = session.placeTargets(picture, centres, diameter);

    ReaderColours readers;
    readers.left = setup.left;
    readers.right = setup.right;
    // The calculation runs even for method 0, so the targets are sampled and lastInput holds their
    // colours for the rows.
    out.calculation = session.calculate(&picture, readers);
    if (setup.method == 0) {
        // The targets' sampled colours without a sort.
        out.typeless = true;
        // Method 0 has no sort, so its result is dropped and the rows are built without marks;
        // their types stay empty.
        out.calculation = CalculationResult{};
        out.rows = TargetRowsOf(table, session.lastInput(), nullptr);
        out.ok = collected.errors == 0;
        if (!out.ok)
            out.error = collected.messages;
        return;
    }
    // A calculation that did not complete, or any collected error, fails the picture. The fallback
    // text is used only when no message was collected.
    if (!out.calculation.completed || collected.errors > 0) {
        out.error = collected.messages.empty() ? "the calculation did not complete" : collected.messages;
        return;
    }

    out.result = session.buildResult(out.calculation);
    // Building the result writes through the notices too, so the error count is checked again
    // before the texts are taken.
    if (collected.errors > 0) {
        out.error = collected.messages;
        return;
    }
    out.resultsText = out.result.results;
    out.histoscoreText = out.result.histoscore;
    out.reportHtml = state.ReportHtml;

    out.rows = TargetRowsOf(table, session.lastInput(), &out.calculation.marks);
    out.ok = true;
}

std::vector<TargetRow> TargetRowsOf(const TargetTable& table, const CalculationInput& in,
                                    const std::vector<CalcMark>* marks)
{
    std::vector<TargetRow> rows;
    // Types are indexed by a target's position among the calculated targets, not by its slot.
    std::vector<std::vector<int>> types(in.targets.size());
    if (marks)
        for (const CalcMark& mark : *marks)
            if (mark.typeIndex < 6 && mark.target >= 0 && static_cast<size_t>(mark.target) < types.size())
                types[static_cast<size_t>(mark.target)].push_back(mark.typeIndex + 1);
    size_t number = 0;
    // Slots are walked in order and hidden ones skipped, matching the visible-in-slot-order input,
    // so number stays the index into in.targets. The walk stops once every input target has a row.
    for (int slot = 1; slot <= table.slotCount() && number < in.targets.size(); ++slot) {
        if (!table.isVisible(slot))
            continue;
        const TargetSlot& s = table.slot(slot);
        TargetRow row;
        row.id = static_cast<int>(number) + 1;
        row.x = s.centreX();
        row.y = s.centreY();
        row.left = s.left;
        row.top = s.top;
        row.size = s.size;
        row.colour = in.targets[static_cast<size_t>(number)].colour;
        const ResolvedColor rgb = ColorToRGB(row.colour);
        row.R = rgb.R;
        row.G = rgb.G;
        row.B = rgb.B;
        const HSL hsl = RGBToHSL(rgb);
        row.H = hsl.H;
        row.S = hsl.S;
        row.L = hsl.L;
        row.types = types[number];
        // When marks were given but no type counted this target, it gets type 7. Without marks,
        // types stay empty.
        if (marks && row.types.empty())
            row.types = {7};
        rows.push_back(row);
        ++number;
    }
    return rows;
}

std::string MethodCaption(int method)
{
    std::string caption = sortMethodInfo(method).caption;
    // Blanks on both sides of the caption are taken off; a caption of only blanks gives an empty
    // string.
    const size_t first = caption.find_first_not_of(' ');
    const size_t last = caption.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : caption.substr(first, last - first + 1);
}

} // namespace tintara
