/*
 * Registers the white balance window maker. Each window made gets the analysis session and the
 * main window, or nullptr once the main window has been destroyed.
 */
#include "apps/tintara/white_balance_install.h"

#include "ui/main_window/main_window.h"
#include "ui/base/window_factory.h"
#include "ui/whitebalance/white_balance_window.h"
#include "io/program/program_services.h"

#include <QPointer>

namespace tintara {

void InstallWhiteBalanceWindow(MainWindow& main)
{
    QPointer<MainWindow> window(&main);
    RegisterWindowMaker("frmWhiteBalance", [window]() -> QWidget* { return new WhiteBalanceWindow(programSession(), window.data()); });
}

} // namespace tintara
