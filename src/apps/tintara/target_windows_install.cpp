#include "apps/tintara/target_windows_install.h"
#include "io/program/program_services.h"

#include "ui/colour/colour_windows.h"
#include "ui/colour/sort_methods_window.h"
#include "ui/colour/colour_map_window.h"
#include "core/main_window/zoom.h"
#include "ui/targets/diameter_window.h"
#include "ui/main_window/main_window.h"
#include "ui/targets/random_window.h"
#include "ui/main_window/zoom_window.h"
#include "ui/base/picture_box.h"
#include "ui/base/window_registry.h"
#include "ui/base/window_factory.h"

#include <QPointer>

namespace tintara {

void InstallTargetWindows(frmLumiview& main)
{
    RegisterWindowMaker("objColor", [] { return new frmColor; });
    RegisterWindowMaker("objPnt", [] { return new frmPnt; });
    RegisterWindowMaker("frmDiametr", [] { return new frmDiametr(programSession()); });
    RegisterWindowMaker("frmRandom", [] { return new frmRandom; });
    RegisterWindowMaker("frmZoom", [] { return new frmZoom(programSession()); });

    QPointer<frmLumiview> window(&main);
    main.hooks.showDiameterLabel = [](int diameter) {
        if (frmColor* sort = objColor())
            sort->setMethodDiameter(diameter);
    };

    ColourWindowHooks& hooks = colourWindowHooks();
    hooks.enableCalculateButton = [window](bool on) {
        if (window)
            window->setToolEnabled(10, on);
    };
    hooks.insertAndMoveMode = [window] {
        if (window)
            window->setCommandValue(2, 1);
    };
    hooks.zoomText = [] { return ZoomText(appState().ZoomLevel); };
    hooks.zoomWindowFollow = [](const std::string& zoomText) {
        if (auto* zoom = qobject_cast<frmZoom*>(FindWindowByKey("frmZoom")))
            zoom->follow(QString::fromStdString(zoomText));
    };
}

} // namespace tintara
