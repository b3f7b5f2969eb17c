#include "apps/tintara/nucleus_review_install.h"

#include "core/analysis/batch_csv.h"
#include "core/analysis/exchange_files.h"
#include "core/base/atomic_file.h"
#include "core/base/notices.h"
#include "core/base/settings_store.h"
#include "core/stain/stain_tables.h"
#include "io/program/program_services.h"
#include "ui/base/picture_box.h"
#include "ui/base/stain_session.h"
#include "ui/main_window/main_window.h"
#include "ui/stain/nucleus_review.h"
#include "ui/targets/target_layer.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QPointer>

namespace tintara {

NucleusReview* nucleusReviewOf(MainWindow& main) { return main.findChild<NucleusReview*>("nucleusReview"); }

namespace {

// Picture > Export nuclei: the nuclei of the picture on view with the corrections made, as the
// batch tool's NAME.nuclei.csv (with its edited column once any was made) or, for a name ending
// .geojson, as GeoJSON features.
bool exportNuclei(MainWindow& main)
{
    const StainSession& session = stainSession();
    const std::shared_ptr<const NucleiMeasurement> nuclei = session.nuclei();
    const QImage picture = main.analysedPicture();
    if (!nuclei || !nuclei->ok || picture.isNull() || picture.cacheKey() != session.nucleiPicture()) {
        ShowNotice("Find the nuclei of the picture first (Autodetect, hematoxylin method).", kMsgInformation, 3000);
        return false;
    }
    FileDialogRequest request;
    request.title = "Export nuclei";
    const std::string folder = settings().dia("cdOpenAsDirPicSetting");
    request.initialPath = (folder.empty() ? std::string() : folder + "/") + PictureStem(main.workingFile) + ".nuclei.csv";
    request.filter = "Nuclei tables (*.csv)|*.csv|GeoJSON (*.geojson;*.json)|*.geojson;*.json|All files (*.*)|*.*";
    const FileDialogAnswer answer = notices().saveFileDialog(request);
    if (!answer.accepted || answer.path.empty())
        return false;
    const QString suffix = QFileInfo(QString::fromStdString(answer.path)).suffix().toLower();
    const std::string text = suffix == "geojson" || suffix == "json"
                                 ? TargetsGeoJson({}, {}, main.diameter(), TypeLooks{}, nuclei.get())
                                 : NucleiCsv(*nuclei, session.micronsPerPixel);
    std::string error;
    if (!writeFileAtomic(answer.path, text, &error)) {
        ReportError("frmLumiview", "ExportNuclei", kErrPermissionDenied, error);
        return false;
    }
    return true;
}

// The menu's two switches as the review stands (the menu is rebuilt with them through the hook).
void showSwitches(MainWindow& main, const NucleusReview& review)
{
    for (const auto& [key, on] : {std::pair{"keyShowNuclei", review.shown()}, std::pair{"keyReviewNuclei", review.reviewing()}})
        if (QAction* item = main.menuItem(key)) {
            item->setCheckable(true);
            item->setChecked(on);
        }
}

} // namespace

void InstallNucleusReview(MainWindow& main)
{
    TargetLayer* layer = main.pictureBox()->findChild<TargetLayer*>();
    if (!layer)
        return;
    auto* review = new NucleusReview(*layer, *main.pictureFrame());
    QPointer<MainWindow> window(&main);
    review->targetUndoSteps = [window] { return window ? window->targets().undoSteps() : 0; };
    QObject::connect(review, &NucleusReview::stateChanged, &main, [window, review] {
        if (!window)
            return;
        showSwitches(*window, *review);
        window->updateUndoItems();
    });
    main.hooks.menuItemChecked = [review](const std::string& key) -> std::optional<bool> {
        if (key == "keyShowNuclei")
            return review->shown();
        if (key == "keyReviewNuclei")
            return review->reviewing();
        return std::nullopt;
    };
    main.hooks.moreUndo = [window, review](bool redo) {
        const int steps = window ? window->targets().undoSteps() : 0;
        return redo ? review->canRedo(steps) : review->canUndo(steps);
    };
    // The stain items answer first; the nuclei's after them.
    main.hooks.menuItem = [answered = main.hooks.menuItem, window, review](const std::string& key) {
        if (answered && answered(key))
            return true;
        const int steps = window ? window->targets().undoSteps() : 0;
        if (key == "keyShowNuclei") {
            review->setShown(!review->shown());
            return true;
        }
        if (key == "keyExportNuclei") {
            if (window)
                exportNuclei(*window);
            return true;
        }
        if (key == "keyReviewNuclei") {
            review->setReviewing(!review->reviewing());
            return true;
        }
        // Undo takes back the later of a correction and a target change.
        if (key == "keyUndo" && review->canUndo(steps))
            return review->undo();
        if (key == "keyRedo" && review->canRedo(steps))
            return review->redo();
        return false;
    };
    showSwitches(main, *review);
    main.updateUndoItems();
}

} // namespace tintara
