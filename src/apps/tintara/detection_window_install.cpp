#include "apps/tintara/detection_window_install.h"
#include "io/program/program_services.h"

#include "core/detection/detection_setup_file.h"
#include "ui/detection/detection_window.h"
#include "ui/main_window/main_window.h"
#include "core/program/app_state.h"
#include "core/base/window_keys.h"
#include "core/base/notices.h"
#include "core/program/setup_file_rules.h"
#include "ui/base/session_signals.h"

#include <QPointer>

namespace tintara {

DetectionWindow* MakeAutoDetectWindow(MainWindow* main, const AutoDetectRequest& request)
{
    auto* window = new DetectionWindow(programSession(), main);
    window->pictureWidth = request.pictureWidth;
    window->pictureHeight = request.pictureHeight;
    window->sourceWidth = request.sourceWidth;
    window->sourceHeight = request.sourceHeight;
    window->areaLeft = static_cast<float>(request.areaLeft);
    window->areaTop = static_cast<float>(request.areaTop);
    window->areaKind = request.areaKind;
    window->windowKey = request.windowKey;
    window->sourceFile = request.sourceFile;
    window->load();
    return window;
}

void InstallAutoDetectWindow(MainWindow& main)
{
    QPointer<MainWindow> owner(&main);
    main.hooks.makeAutoDetect = [owner](const AutoDetectRequest& request) -> QWidget* {
        return MakeAutoDetectWindow(owner.data(), request);
    };

    // Detection setup files hold the detection settings of the store, with the scale of the working
    // picture the detection window was given for the whole picture, so that tintara-batch can
    // apply the sizes at it to pictures and fields of any size. The session reads them itself.
    QObject::connect(&sessionSignals(), &SessionSignals::setupFileSavingSignal, &main, [owner](int mode, const QString& file) {
        if (mode != kSaveAutoDetect)
            return;
        double scale = 0;
        if (owner && owner->displayedSize().width() > 0 && owner->detectionPictureSize().width() > 0)
            scale = static_cast<double>(owner->detectionPictureSize().width()) / owner->displayedSize().width();
        std::string error;
        if (!WriteAutoDetectSetup(file.toStdString(), settings(), &error, scale))
            ReportError(kAutoDetectName, "cmdSave_Click", kErrPermissionDenied, error);
    });
}

} // namespace tintara
