#include "apps/tintara/target_windows_install.h"
#include "io/program/program_services.h"

#include "ui/colour/sort_methods_window.h"
#include "ui/colour/colour_map_window.h"
#include "core/main_window/zoom.h"
#include "ui/targets/diameter_window.h"
#include "ui/main_window/main_window.h"
#include "ui/targets/random_window.h"
#include "ui/main_window/zoom_window.h"
#include "apps/tintara/targets_list_install.h"
#include "ui/base/picture_box.h"
#include "ui/base/window_registry.h"
#include "ui/base/window_factory.h"
#include "ui/base/session_signals.h"

#include <QPointer>

namespace tintara {

void InstallTargetWindows(MainWindow& main)
{
    RegisterWindowMaker("objColor", [] { return new SortMethodsWindow(programSession()); });
    RegisterWindowMaker("objPnt", [] { return new ColourMapWindow(programSession()); });
    RegisterWindowMaker("frmDiametr", [] {
        auto* window = new DiameterWindow(programSession());
        // A diameter the session takes (from a sort-method setup) moves the slider, which sizes
        // the targets as a drag would.
        QObject::connect(&sessionSignals(), &SessionSignals::diameterChangedSignal, window,
                         [window](int diameter) { window->setDiameter(diameter, false); });
        return window;
    });
    RegisterWindowMaker("frmRandom", [] { return new RandomWindow; });
    RegisterWindowMaker("frmZoom", [] {
        auto* zoom = new ZoomWindow(programSession());
        QObject::connect(&sessionSignals(), &SessionSignals::methodZoomShown, zoom,
                         [zoom](const QString& zoomText) { zoom->follow(zoomText); });
        return zoom;
    });
    InstallTargetsList(main);

    QPointer<MainWindow> window(&main);
    // What the colour windows ask of the main window and the zoom window.
    SessionSignals& session = sessionSignals();
    // The diameter a picture opens with becomes the current method's.
    QObject::connect(&session, &SessionSignals::startDiameterShownSignal, &main, [](int diameter) {
        AnalysisSession& analysis = programSession();
        if (analysis.methodDiametersKept())
            analysis.setMethodDiameter(analysis.state().SortMethod, diameter);
    });
    QObject::connect(&session, &SessionSignals::calculationAllowed, &main,
                     [window](bool allowed) { window->setToolEnabled(10, allowed); });
    QObject::connect(&session, &SessionSignals::colourWindowsLeft, &main, [window] { window->setCommandValue(2, 1); });
}

} // namespace tintara
