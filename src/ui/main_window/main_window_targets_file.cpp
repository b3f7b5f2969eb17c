// The targets as a table file: exported in the columns tintara-batch writes for a picture
// (NAME.targets.csv), and imported from such a table or from a point table of another tool.
#include "core/analysis/batch_analysis.h"
#include "core/analysis/batch_csv.h"
#include "core/base/atomic_file.h"
#include "core/base/kept_file.h"
#include "core/base/numbers.h"
#include "core/base/notices.h"
#include "core/base/settings_store.h"
#include "core/program/app_state.h"
#include "io/program/program_services.h"
#include "ui/base/picture_box.h"
#include "ui/main_window/main_window.h"
#include "core/analysis/analysis_session.h"

#include <QFileInfo>
#include <QInputDialog>

namespace tintara {

namespace {

constexpr const char* kTargetsFilter = "Targets tables (*.csv;*.txt;*.tsv;*.geojson;*.json)|*.csv;*.txt;*.tsv;*.geojson;*.json|"
                                       "All files (*.*)|*.*";
constexpr const char* kPixelSizeKey = "cdPointTablePixelSizeSetting";

double askPixelSizeInBox(QWidget* parent, double suggested)
{
    bool ok = false;
    const double size = QInputDialog::getDouble(parent, "Import targets",
                                                "The table gives the centres in microns.\nPixel size of the picture "
                                                "[\u00B5m per pixel]:",
                                                suggested > 0 ? suggested : 0.5, 0.0001, 1000, 4, &ok);
    return ok ? size : 0;
}

} // namespace

bool MainWindow::exportTargets()
{
    const TargetTable& table = editor_->table();
    if (!pictureLoaded_ || table.liveCount() == 0) {
        ShowNotice("There are no targets on the picture to export.", kMsgInformation, 3000);
        return false;
    }
    const std::string picture = workingFile.empty() ? pictureName_ : workingFile;
    FileDialogRequest request;
    request.title = "Export targets";
    const std::string folder = settings().dia("cdOpenAsDirPicSetting");
    request.initialPath = (folder.empty() ? std::string() : folder + "/") + PictureStem(picture) + ".targets.csv";
    request.filter = kTargetsFilter;
    const FileDialogAnswer answer = notices().saveFileDialog(request);
    if (!answer.accepted || answer.path.empty())
        return false;

    // The colours are those the targets are counted with; the types are those of the count on
    // view, none when nothing is counted (a change of the targets clears the count).
    const CalculationInput in = CalculationInputOf(table, analysedImage_.isNull() ? nullptr : &analysedPixels_,
                                                   analysisState().SortMethod, {}, {true, true, true, true, true, true, true});
    const bool counted = session_.hasResults();
    const std::vector<TargetRow> rows = TargetRowsOf(table, in, counted ? &session_.lastMarks() : nullptr);
    std::string error;
    if (!writeFileAtomic(answer.path, TargetsCsv(rows, picture), &error)) {
        ReportError("frmLumiview", "ExportTargets", kErrPermissionDenied, error);
        return false;
    }
    return true;
}

bool MainWindow::importTargets()
{
    if (!pictureLoaded_) {
        ShowNotice("Open a picture before importing its targets.", kMsgInformation, 3000);
        return false;
    }
    const std::string path = askForFileToOpen("Import targets", kTargetsFilter);
    if (path.empty())
        return false;
    // A point table in microns needs the picture's pixel size; the last one given is offered.
    double micronsPerPixel = 0;
    std::string head;
    if (ReadRegularFile(path, kMaxKeptFileBytes, head) == FileReadStatus::Ok) {
        if (TargetCentresInMicrons(head)) {
            const double suggested = leadingNumber(settings().dia(kPixelSizeKey));
            micronsPerPixel = hooks.askPixelSize ? hooks.askPixelSize(suggested) : askPixelSizeInBox(this, suggested);
            if (!(micronsPerPixel > 0))
                return false;
            settings().setDia(kPixelSizeKey, ExactNumber(micronsPerPixel));
        }
    }
    std::vector<TargetCentre> centres;
    std::string error;
    // Of a table of many pictures, the rows of the picture shown.
    TargetsFileContext context;
    context.micronsPerPixel = micronsPerPixel;
    context.picture = workingFile;
    if (!ReadTargetCentres(path, centres, error, context)) {
        ReportError("frmLumiview", "ImportTargets", kErrBadFileFormat,
                    "The targets of \"" + QFileInfo(QString::fromStdString(path)).fileName().toStdString() +
                        "\" cannot be read: " + error);
        return false;
    }
    // Targets stand on the picture: a table made for another picture is refused whole.
    for (const TargetCentre& c : centres)
        if (!(c.x >= 0 && c.y >= 0 && c.x < analysedImage_.width() && c.y < analysedImage_.height())) {
            ReportError("frmLumiview", "ImportTargets", kErrBadFileFormat,
                        "The target at " + ExactNumber(c.x) + ", " + ExactNumber(c.y) + " lies outside the picture (" +
                            std::to_string(analysedImage_.width()) + "x" + std::to_string(analysedImage_.height()) +
                            " pixels); no target was imported.");
            return false;
        }
    TargetEditor::Step step(*editor_);
    if (askClearAllTargets())
        clearAllTargets();
    int leftOut = 0;
    for (const TargetCentre& c : centres) {
        if (!editor_->table().canInsert()) {
            ++leftOut;
            continue;
        }
        editor_->AddTarget(c.x, c.y);
        editor_->SampleTargetColour(analysisState().TargetSlots, true);
    }
    if (analysisState().LiveTargets > 0)
        strip_.targetsInserted();
    applyStrip();
    pictureBox_->update();
    if (leftOut > 0)
        ShowNotice(std::to_string(leftOut) + " targets were left out: a picture holds at most " +
                       std::to_string(kMaxTargets) + ".",
                   kMsgInformation, 4000);
    return true;
}

} // namespace tintara
