#include "core/base/file_settings_store.h"
#include "io/program/program_services.h"
#include "io/desktop/paths.h"
#include "io/desktop/qt_pause_hooks.h"
#include "io/picture/picture_file.h"
#include "apps/tintara/startup.h"
#include "ui/base/notice_service.h"

#include "core/base/version.h"

#include <QApplication>

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    // Answered before any window or settings file is touched, so it works without a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << tintara::VersionLine("tintara");
            return 0;
        }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tintara");
    tintara::AllowPicturesAsLargeAsMemory();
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
