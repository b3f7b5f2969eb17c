#include "apps/tintara/white_balance_install.h"

#include "ui/main_window/main_window.h"
#include "ui/base/window_registry.h"
#include "ui/base/window_factory.h"
#include "ui/whitebalance/white_balance_window.h"
#include "io/program/program_services.h"

#include <QPointer>

namespace tintara {

namespace {

frmWhiteBalance* openWindow() { return qobject_cast<frmWhiteBalance*>(FindWindowByKey("frmWhiteBalance")); }

} // namespace

void InstallWhiteBalanceWindow(frmLumiview& main)
{
    QPointer<frmLumiview> window(&main);
    RegisterWindowMaker("frmWhiteBalance", [window]() -> QWidget* { return new frmWhiteBalance(programSession(), window.data()); });
    main.hooks.whiteBalanceOpen = [] {
        const frmWhiteBalance* w = openWindow();
        return w && w->acceptsPick();
    };
    main.hooks.whiteBalancePick = [](ColorValue colour) {
        if (frmWhiteBalance* w = openWindow())
            w->pickWhite(colour);
    };
}

} // namespace tintara
