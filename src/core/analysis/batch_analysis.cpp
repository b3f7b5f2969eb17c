#include "core/analysis/batch_analysis.h"

#include "core/colour/reader_lookup.h"
#include "core/colour/colour_model_rebuild.h"
#include "core/colour/colour_math.h"
#include "core/colour/sort_methods.h"
#include "core/targets/target_sampling.h"
#include "core/program/shared_procedures.h"
#include "core/base/notices.h"

#include <charconv>

namespace tintara {

namespace {

// Collects what the analysis would have shown the user, so a failed picture can say why.
class CollectingNotices : public NoticeService {
public:
    std::string messages;
    int errors = 0; // error boxes among them
    void add(const std::string& text)
    {
        if (!messages.empty())
            messages += "; ";
        messages += text;
    }
    void showErrorBox(const std::string& text) override
    {
        std::string oneLine;
        for (char c : text)
            oneLine += (c == '\r' || c == '\t') ? ' ' : c;
        add(oneLine);
        ++errors;
    }
    int showPositioned(const std::string& prompt, int, const std::string&, int, int, int) override
    {
        add(prompt);
        return kResultOk;
    }
    int showMessage(const std::string& prompt, int, const std::string&) override
    {
        add(prompt);
        return kResultOk;
    }
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    bool askOkCancel(const std::string&, const std::string&) override { return false; }
    FileDialogAnswer openFileDialog(const FileDialogRequest&) override { return {}; }
    FileDialogAnswer saveFileDialog(const FileDialogRequest&) override { return {}; }
};

} // namespace

PictureAnalysis::PictureAnalysis() : state_(std::make_unique<AppState>()), table_(std::make_unique<TargetTable>(*state_))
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
    AppState& state = out.state();
    TargetTable& table = out.targets();
    state.paths.TempPath = workDir;
    InitColorItems(state.objGroupMin, state.objGroupMax);
    ResetTargetArrays(state);
    state.TargetColors.clear();

    // The analysis keeps its settings and what it would show to itself, so analyses of several
    // pictures never share anything.
    MemorySettingsStore store;
    CollectingNotices collected;
    state.useServices(&store, &collected);
    struct Release {
        AppState& state;
        ~Release() { state.useServices(nullptr, nullptr); }
    } release{state};

    ApplySortSetup(setup, state.objGroupMin, state.objGroupMax, store);
    state.SortMethod = setup.method;
    out.method = setup.method;

    // Place and sample the targets as insertion does: the number of each new target is the next.
    table.setTemplateDiameter(diameter);
    for (const TargetCentre& c : centres) {
        if (!table.canInsert()) {
            ++out.unplacedCentres;
            continue;
        }
        const int slot = table.add(c.x, c.y);
        SampleAndStoreTarget(state, table, picture, slot, true, nullptr);
    }

    CalculationInput in;
    in.method = setup.method;
    in.diameter = diameter;
    in.readers.left = setup.left;
    in.readers.right = setup.right;
    in.liveTargets = table.liveCount();
    for (int slot = 1; slot <= table.slotCount(); ++slot) {
        if (!table.isVisible(slot))
            continue;
        const TargetSlot& s = table.slot(slot);
        ColorValue colour = SampleTarget(table, picture, slot);
        if (colour == kUnsetColor)
            colour = kUnsetColor - 1;
        in.targets.push_back({s.left, s.top, colour});
    }

    CalculateHooks hooks;
    hooks.refreshColourMap = [&] {
        ReadTargetColours(state, table, picture);
        MainSelectMethod(leadingInteger(store.dia("cdCheckSetting")) == 1 ? 1 : 0, {}, state);
    };
    out.calculation = Calculate(in, hooks, state);
    if (!out.calculation.completed || collected.errors > 0) {
        out.error = collected.messages.empty() ? "the calculation did not complete" : collected.messages;
        return;
    }

    ResultInput resultIn;
    resultIn.counts = out.calculation.counts;
    resultIn.sumCaption = intText(out.calculation.total);
    resultIn.allTargetsCaption = intText(table.liveCount());
    for (size_t i = 0; i < 6; ++i) {
        resultIn.signs[i] = store.dia("cdHistoscoreTPlus_" + std::to_string(i));
        resultIn.weights[i] = store.dia("cdHistoscoreTNom_" + std::to_string(i));
    }
    out.result = BuildResult(resultIn, state);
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

    // One row per target in target order, with the types that counted it.
    std::vector<std::vector<int>> types(in.targets.size());
    for (const CalcMark& mark : out.calculation.marks)
        if (mark.typeIndex < 6 && mark.target >= 0 && static_cast<size_t>(mark.target) < types.size())
            types[static_cast<size_t>(mark.target)].push_back(mark.typeIndex + 1);
    int number = 0;
    for (int slot = 1; slot <= table.slotCount(); ++slot) {
        if (!table.isVisible(slot))
            continue;
        const TargetSlot& s = table.slot(slot);
        TargetRow row;
        row.id = number + 1;
        row.x = s.centreX();
        row.y = s.centreY();
        row.colour = in.targets[static_cast<size_t>(number)].colour;
        const ResolvedColor rgb = ColorToRGB(row.colour);
        row.R = rgb.R;
        row.G = rgb.G;
        row.B = rgb.B;
        const HSL hsl = RGBToHSL(rgb);
        row.H = hsl.H;
        row.S = hsl.S;
        row.L = hsl.L;
        row.types = types[static_cast<size_t>(number)];
        if (row.types.empty())
            row.types = {7};
        out.rows.push_back(row);
        ++number;
    }
    out.ok = true;
}

std::string MethodCaption(int method)
{
    std::string caption = sortMethodInfo(method).caption;
    const size_t first = caption.find_first_not_of(' ');
    const size_t last = caption.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : caption.substr(first, last - first + 1);
}

} // namespace tintara
