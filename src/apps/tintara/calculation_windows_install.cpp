#include "apps/tintara/calculation_windows_install.h"
#include "io/program/program_services.h"

#include "ui/calculation/calculate_window.h"
#include "ui/colour/sort_methods_window.h"
#include "ui/colour/colour_map_window.h"
#include "core/targets/target_marks.h"
#include "ui/main_window/main_window.h"
#include "ui/base/picture_box.h"
#include "ui/base/window_factory.h"
#include "ui/base/session_signals.h"
#include "ui/calculation/html_view_window.h"

#include <QLabel>
#include <QPointer>

namespace tintara {

void InstallCalculateWindows(MainWindow& main)
{
    RegisterWindowMaker("frmCalculate", [] { return new CalculateWindow(programSession()); });
    RegisterWindowMaker("frmViewHTML", [] { return new HtmlViewWindow; });

    QPointer<MainWindow> window(&main);
    // What the calculation windows ask of the main window.
    SessionSignals& session = sessionSignals();
    QObject::connect(&session, &SessionSignals::workFileRequested, &main, [window](int kind) {
        if (window)
            window->SaveWorkFile(kind);
    });
    QObject::connect(&session, &SessionSignals::findTargetsRequested, &main, [window] {
        if (window)
            window->setCommandValue(0, 1);
    });
    QObject::connect(&session, &SessionSignals::marksChanged, &main, [window] {
        if (window)
            window->pictureBox()->update();
    });
}

} // namespace tintara
