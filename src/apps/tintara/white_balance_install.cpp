#include "apps/tintara/white_balance_install.h"

#include "ui/main_window/main_window.h"
#include "ui/base/window_registry.h"
#include "ui/base/window_factory.h"
#include "ui/whitebalance/white_balance_window.h"
#include "io/program/program_services.h"

#include <QPointer>

namespace tintara {

namespace {

WhiteBalanceWindow* openWindow() { return qobject_cast<WhiteBalanceWindow*>(FindWindowByKey("frmWhiteBalance")); }

} // namespace

void InstallWhiteBalanceWindow(MainWindow& main)
{
    QPointer<MainWindow> window(&main);
    RegisterWindowMaker("frmWhiteBalance", [window]() -> QWidget* { return new WhiteBalanceWindow(programSession(), window.data()); });
    main.hooks.whiteBalanceOpen = [] {
        const WhiteBalanceWindow* w = openWindow();
        return w && w->acceptsPick();
    };
    main.hooks.whiteBalancePick = [](ColorValue colour) {
        if (WhiteBalanceWindow* w = openWindow())
            w->pickWhite(colour);
    };
}

} // namespace tintara
