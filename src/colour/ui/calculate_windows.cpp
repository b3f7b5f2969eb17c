/*
 * Registers the Calculate and HTML view windows and wires the main window to them in both
 * directions. The main-window hooks read and clear the Calculate window's result flag. The
 * calculate links give the colour code the targets, work-file saving, two mode switches and a
 * picture repaint. Every link goes through a QPointer and does nothing, or gives nullptr, once the
 * main window is gone.
 */
#include "colour/ui/calculate_windows.h"

#include "colour/ui/calculate_links.h"
#include "colour/ui/frmCalculate.h"
#include "mainwindow/ui/frmLumiview.h"
#include "mainwindow/ui/picture_box.h"
#include "shell/ui/window_factory.h"
#include "support/ui/frmViewHTML.h"

#include <QPointer>

namespace tintara {

void InstallCalculateWindows(frmLumiview& main)
{
    RegisterWindowMaker("frmCalculate", [] { return new frmCalculate; });
    RegisterWindowMaker("frmViewHTML", [] { return new frmViewHTML; });

    QPointer<frmLumiview> window(&main);
    // No open Calculate window counts as no results.
    main.hooks.calculateHasResults = [] {
        const frmCalculate* calculate = CalculateWindow();
        return calculate && calculate->mbooCalculate;
    };
    main.hooks.clearCalculateResults = [] {
        if (frmCalculate* calculate = CalculateWindow())
            calculate->mbooCalculate = false;
    };

    CalculateLinks& links = calculateLinks();
    links.targets = [window]() -> TargetEditor* { return window ? &window->targets() : nullptr; };
    links.saveWorkFile = [window](int kind) {
        if (window)
            window->SaveWorkFile(kind);
    };
    links.findTargetsMode = [window] {
        if (window)
            window->setCommandValue(0, 1);
    };
    links.insertAndMoveMode = [window] {
        if (window)
            window->setCommandValue(2, 1);
    };
    links.pictureChanged = [window] {
        if (window)
            window->picMain()->update();
    };
}

} // namespace tintara
