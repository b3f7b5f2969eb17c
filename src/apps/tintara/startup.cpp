/*
 * Starts the program in a fixed order. The main window and all its tool windows are installed
 * before the single-instance lock is tried, so a second copy discards them again and returns
 * false. Once the lock is held, a wait cursor covers path setup, reader setup and the modal
 * splash; then the main window loads, is shown and is activated. Any std::exception is reported
 * through ReportError, and Main still returns true.
 */
#include "apps/tintara/startup.h"
#include "ui/base/on_screen_guard.h"
#include "io/program/program_services.h"

#include "core/colour/reader_lookup.h"
#include "apps/tintara/calculation_windows_install.h"
#include "apps/tintara/target_windows_install.h"
#include "apps/tintara/detection_window_install.h"
#include "core/program/app_state.h"
#include "io/desktop/paths.h"
#include "ui/main_window/about_window.h"
#include "core/base/notices.h"
#include "apps/tintara/white_balance_install.h"
#include "apps/tintara/stains_install.h"

#include <QApplication>
#include <exception>

namespace tintara {

bool Main(Program& program, const StartupOptions& options)
{
    try {
        InstallOnScreenGuard();
        program.mainWindow = std::make_unique<MainWindow>();
        InstallTargetWindows(*program.mainWindow);
        InstallWhiteBalanceWindow(*program.mainWindow);
        InstallAutoDetectWindow(*program.mainWindow);
        InstallCalculateWindows(*program.mainWindow);
        InstallStainsWindow(*program.mainWindow);
        program.instance = std::make_unique<SingleInstance>(options.lockPath);
        // The check comes after the installs, so a refused copy must reset the main window it
        // already built.
        if (!program.instance->tryAcquire()) {
            ShowNotice(kAlreadyRunning, kMsgInformation, 4000);
            program.mainWindow.reset();
            return false;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        AppState& state = appState();
        InitPaths(state.paths);
        InitReaderItems(state.leftReaders, state.rightReaders);
        {
            AboutWindow splash;
            splash.keepOpen = false;
            // A caller-given showSplash replaces the default exec().
            if (options.showSplash)
                options.showSplash(splash);
            else
                splash.exec();
        }
        program.mainWindow->formLoad();
        program.mainWindow->show();
        program.mainWindow->activateWindow();
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        // Override cursors stack, so every one pushed before the throw is popped.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ReportError("modGLB", "Main", kErrInvalidProcedureCall, e.what());
    }
    return true;
}

} // namespace tintara
