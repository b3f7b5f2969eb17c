#include "shell/core/file_settings_store.h"
#include "shell/io/paths.h"
#include "shell/io/qt_pause_hooks.h"
#include "shell/ui/startup.h"
#include "support/ui/qt_notice_service.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tintara");
    tintara::QtNoticeService noticeBoxes;
    tintara::setNoticeService(&noticeBoxes);
    tintara::installQtPauseHooks();
    tintara::FileSettingsStore settingsFile(tintara::settingsFilePath());
    tintara::setSettingsStore(&settingsFile);
    tintara::Program program;
    if (!tintara::Main(program))
        return 0;
    return app.exec();
}
