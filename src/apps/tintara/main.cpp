#include "mainwindow/ui/frmLumiview.h"
#include "shell/core/app_state.h"
#include "shell/core/file_settings_store.h"
#include "shell/io/paths.h"
#include "shell/io/qt_pause_hooks.h"
#include "support/ui/qt_notice_service.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tintara");
    tintara::QtNoticeService noticeBoxes;
    tintara::setNoticeService(&noticeBoxes);
    tintara::installQtPauseHooks();
    tintara::InitPaths(tintara::appState().paths);
    tintara::FileSettingsStore settingsFile(tintara::settingsFilePath());
    tintara::setSettingsStore(&settingsFile);
    tintara::frmLumiview window;
    window.show();
    return app.exec();
}
