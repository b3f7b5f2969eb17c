/*
 * Registers the five target tool windows by key and ties the main window to them. The main-window
 * hooks pass the diameter and zoom text to the sort-methods window when it is open, and place
 * random targets over the displayed picture. The colour-window hooks reach back the other way: the
 * Calculate tool button, the insert-and-move mode, the zoom text of the current level, and the
 * zoom window.
 */
#include "colour/ui/target_windows.h"

#include "colour/ui/colour_windows.h"
#include "colour/ui/frmColor.h"
#include "colour/ui/frmPnt.h"
#include "colour/ui/random_targets_command.h"
#include "mainwindow/core/zoom.h"
#include "mainwindow/ui/frmDiametr.h"
#include "mainwindow/ui/frmLumiview.h"
#include "mainwindow/ui/frmRandom.h"
#include "mainwindow/ui/frmZoom.h"
#include "mainwindow/ui/picture_box.h"
#include "shell/ui/modKillProc.h"
#include "shell/ui/window_factory.h"

#include <QPointer>

namespace tintara {

void InstallTargetWindows(frmLumiview& main)
{
    RegisterWindowMaker("objColor", [] { return new frmColor; });
    RegisterWindowMaker("objPnt", [] { return new frmPnt; });
    RegisterWindowMaker("frmDiametr", [] { return new frmDiametr; });
    RegisterWindowMaker("frmRandom", [] { return new frmRandom; });
    RegisterWindowMaker("frmZoom", [] { return new frmZoom; });

    QPointer<frmLumiview> window(&main);
    main.hooks.showDiameterLabel = [](int diameter) {
        if (frmColor* sort = objColor())
            sort->setMethodDiameter(diameter);
    };
    main.hooks.showZoomLabel = [](const std::string& zoomText) {
        // The zoom text is stored per sort method, under the current one.
        if (frmColor* sort = objColor())
            sort->model().zoomLabel(appState().SortMethod) = zoomText;
    };
    main.hooks.randomTargets = [window] {
        if (!window)
            return;
        const QImage& picture = window->displayedPicture();
        // Targets are scattered within the displayed picture's width and height, then the picture
        // box is repainted to show them.
        RandomTargets(window->targets(), picture.width(), picture.height());
        window->picMain()->update();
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
        // Skipped silently when no zoom window is open.
        if (auto* zoom = qobject_cast<frmZoom*>(FindWindowByKey("frmZoom")))
            zoom->follow(QString::fromStdString(zoomText));
    };
}

} // namespace tintara
