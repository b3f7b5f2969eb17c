#include "core/analysis/batch_analysis.h"

#include "core/colour/colour_math.h"
#include "core/colour/html_report.h"
#include "core/colour/sort_methods.h"
#include "core/program/shared_procedures.h"

#include <charconv>

namespace tintara {

void CollectingNotices::add(const std::string& text)
{
    if (!messages.empty())
        messages += "; ";
    messages += text;
}

void CollectingNotices::showErrorBox(const std::string& text)
{
    std::string oneLine;
    for (char c : text)
        oneLine += (c == '\r' || c == '\t') ? ' ' : c;
    add(oneLine);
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
    if (v == 0)
        return "0";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

void AnalysePicture(const PixelSource& picture, const std::vector<TargetCentre>& centres, int diameter,
                    const SortSetup& setup, const std::string& workDir, PictureAnalysis& out)
{
    AnalysisSession& session = out.session();
    AppState& state = session.state();
    const TargetTable& table = session.targets();
    CollectingNotices& collected = out.collected();
    state.paths.TempPath = workDir;

    session.applySetup(setup);
    out.method = setup.method;
    out.unplacedCentres = session.placeTargets(picture, centres, diameter);

    ReaderColours readers;
    readers.left = setup.left;
    readers.right = setup.right;
    out.calculation = session.calculate(picture, readers, {});
    if (!out.calculation.completed || collected.errors > 0) {
        out.error = collected.messages.empty() ? "the calculation did not complete" : collected.messages;
        return;
    }

    out.result = session.buildResult(out.calculation);
    out.resultsText = ReadWholeFile(workDir + "/" + kResultsFileName);
    out.histoscoreText = ReadWholeFile(workDir + "/" + kHistoscoreFileName);
    out.reportHtml = ReadWholeFile(ReportFilePath(state));
    if (collected.errors > 0) {
        out.error = collected.messages;
        return;
    }
    if (out.resultsText != out.result.results || out.histoscoreText != out.result.histoscore) {
        out.error = collected.messages.empty() ? "the result files could not be written" : collected.messages;
        return;
    }

    out.rows = TargetRowsOf(table, session.lastInput(), &out.calculation.marks);
    out.ok = true;
}

std::vector<TargetRow> TargetRowsOf(const TargetTable& table, const CalculationInput& in,
                                    const std::vector<CalcMark>* marks)
{
    std::vector<TargetRow> rows;
    std::vector<std::vector<int>> types(in.targets.size());
    if (marks)
        for (const CalcMark& mark : *marks)
            if (mark.typeIndex < 6 && mark.target >= 0 && static_cast<size_t>(mark.target) < types.size())
                types[static_cast<size_t>(mark.target)].push_back(mark.typeIndex + 1);
    size_t number = 0;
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
    const size_t first = caption.find_first_not_of(' ');
    const size_t last = caption.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : caption.substr(first, last - first + 1);
}

} // namespace tintara
