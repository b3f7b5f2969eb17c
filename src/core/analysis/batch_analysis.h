#pragma once
// One picture's analysis without windows: targets at given centres, sampled with the target
// diameter, sorted and counted under a sort-method setup exactly as the Sort methods and Calculate
// windows do, with the report and result files the calculation writes.
#include "core/analysis/analysis_session.h"
#include "core/colour/calculation.h"
#include "core/colour/calculation_result.h"
#include "core/colour/sort_setup_file.h"
#include "core/picture/pixel_source.h"
#include "core/targets/target_table.h"

#include <memory>
#include <string>
#include <vector>

namespace tintara {

// Collects what an analysis would have shown the user, so a failed picture can say why.
// An error report (module, procedure, number and message, as the error box shows it) as one line
// that says in words what failed and why: "writing the colour report failed: MESSAGE (the disk is
// full)". Any other text as one line.
std::string ErrorReportInWords(const std::string& text);
// The same of an error's parts: what the procedure was doing, and the error in words.
std::string ErrorInWords(const std::string& procedure, long number, const std::string& message);

class CollectingNotices : public NoticeService {
public:
    std::string messages;
    int errors = 0; // error boxes among them

    // An error box given as text (words recovered from its lines), and an error given as its parts.
    void showErrorBox(const std::string& text) override;
    void reportError(const std::string& moduleName, const std::string& procedure, long number,
                     const std::string& message) override;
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

private:
    void add(const std::string& text);
};

struct TargetRow {
    int id = 0;           // target number
    double x = 0, y = 0;  // centre in picture pixels
    ColorValue colour = 0;
    int R = 0, G = 0, B = 0;
    double H = 0, S = 0, L = 0;
    std::vector<int> types; // types 1..6 that counted the target; {7} when none did
    double left = 0, top = 0, size = 0; // the bounding square of the circle its colour was sampled from
    std::vector<std::string> extra;      // cells written after the table's last column (stain amounts)
};

// The targets table's rows: one per shown target in target order, with the colour the
// calculation sampled (in.targets) and the types that counted it. With the marks of that
// calculation a target no type counted gets {7}; without them (nothing counted) no type.
std::vector<TargetRow> TargetRowsOf(const TargetTable& table, const CalculationInput& in,
                                    const std::vector<CalcMark>* marks);

class PictureAnalysis {
public:
    PictureAnalysis();
    ~PictureAnalysis();
    PictureAnalysis(const PictureAnalysis&) = delete;
    PictureAnalysis& operator=(const PictureAnalysis&) = delete;

    bool ok = false;
    // Stains measured without a colour-type setup (the unsorted view, method 0): the targets are
    // placed and their colours sampled, and nothing is sorted or counted under a type.
    bool typeless = false;
    std::string error;                 // why the analysis failed (what the program would have said)
    int method = 0;
    CalculationResult calculation;
    ResultTexts result;
    std::string resultsText;           // the text of "results.txt"
    std::string histoscoreText;        // the text of "histosc.txt"
    std::string reportHtml;            // the text of the report, "HSL_RGB.htm"
    std::vector<TargetRow> rows;
    int unplacedCentres = 0;           // centres given beyond the target limit, left out

    AnalysisSession& session() { return *session_; }
    const AnalysisSession& session() const { return *session_; }
    AppState& state() { return session_->state(); }
    TargetTable& targets() { return session_->targets(); }
    CollectingNotices& collected() { return *collected_; }

private:
    // The analysis keeps its settings and what it would show to itself.
    MemorySettingsStore store_;
    std::unique_ptr<CollectingNotices> collected_;
    std::unique_ptr<AnalysisSession> session_;
};

// Runs the analysis and keeps the texts of the report and result files in out; nothing is written
// to a file. A setup of the unsorted view (method 0) sorts nothing: the targets are only placed
// and sampled (typeless), with no result files. At most 238 targets are placed; centres after that are left out, as they are by hand, and
// counted in unplacedCentres. Any error the analysis reports makes it fail (ok false, error set):
// a result built around an error is never passed off as whole.
void AnalysePicture(const PixelSource& picture, const std::vector<TargetCentre>& centres, int diameter,
                    const SortSetup& setup, PictureAnalysis& out);

// The types column of a target row: "1;3", or "7".
std::string TypesText(const std::vector<int>& types);

// The caption of a sort method's tab without its surrounding spaces ("Abs(H)").
std::string MethodCaption(int method);

// A real in its shortest form that reads back exactly.
std::string ExactNumber(double v);

} // namespace tintara
