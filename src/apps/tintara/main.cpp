#include "core/base/file_settings_store.h"
#include "io/program/program_services.h"
#include "io/desktop/paths.h"
#include "io/desktop/qt_pause_hooks.h"
#include "apps/tintara/startup.h"
#include "ui/base/notice_service.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tintara");
    tintara::QtNoticeService noticeBoxes;
    tintara::setNoticeService(&noticeBoxes);
    tintara::installQtPauseHooks();
    tintara::FileSettingsStore settingsFile(tintara::settingsFilePath(), tintara::notices());
    tintara::setSettingsStore(&settingsFile);
    tintara::Program program;
    if (!tintara::Main(program))
        return 0;
    if (program.objLumiview)
        program.objLumiview->openStartupArguments(QApplication::arguments());
    return app.exec();
}
