#include "apps/tintara/detection_window_install.h"
#include "io/program/program_services.h"

#include "core/detection/detection_setup_file.h"
#include "ui/detection/detection_window.h"
#include "ui/main_window/main_window.h"
#include "core/program/app_state.h"
#include "core/base/window_keys.h"
#include "core/base/notices.h"
#include "core/program/setup_file_rules.h"

#include <QPointer>

namespace tintara {

frmAutoDetect* MakeAutoDetectWindow(frmLumiview* main, const AutoDetectRequest& request)
{
    auto* window = new frmAutoDetect(programSession(), main);
    window->PicWidth = request.PicWidth;
    window->PicHeight = request.PicHeight;
    window->KoefWidth = static_cast<float>(request.KoefWidth);
    window->KoefHeight = static_cast<float>(request.KoefHeight);
    window->TypType = request.TypType;
    window->MyFormName = request.MyFormName;
    window->SoursFileName = request.SoursFileName;
    window->load();
    return window;
}

void InstallAutoDetectWindow(frmLumiview& main)
{
    QPointer<frmLumiview> owner(&main);
    main.hooks.makeAutoDetect = [owner](const AutoDetectRequest& request) -> QWidget* {
        return MakeAutoDetectWindow(owner.data(), request);
    };

    SetupFileRoutes& routes = setupFileRoutes();
    routes.writeAutoDetect = [owner](const std::string& file) {
        // The scale of the working picture the detection window was given for the whole picture,
        // so that tintara-batch can apply the sizes at it to pictures and fields of any size.
        double scale = 0;
        if (owner && owner->displayedPicture().width() > 0 && owner->picAutoSize().width() > 0)
            scale = static_cast<double>(owner->picAutoSize().width()) / owner->displayedPicture().width();
        std::string error;
        if (!WriteAutoDetectSetup(file, settings(), &error, scale))
            ReportError(kAutoDetectName, "cmdSave_Click", kErrPermissionDenied, error);
    };
    routes.readAutoDetect = [](const std::string& file) { ReadAutoDetectSetup(file, settings()); };
}

} // namespace tintara
